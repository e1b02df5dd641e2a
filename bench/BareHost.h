// A bare host: the few host services that the measured calls use, each doing next to nothing (a reference
// count, a field stored), so that a member called with it costs the plugin's own work and the platform's.
// The same call with the stand-in host, which records and checks everything, is slower by what the stand-in
// host spends; the difference is named as the stand-in host's.
//
// It speaks the binary interface only: pointer-sized words, the host string record (word 1 the address one
// byte before the text, word 2 the encoding, word 3 the byte length), plain C entry points found by name.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct BareObject;

class BareHost {
  public:
    explicit BareHost(double version = 2020.02);
    ~BareHost();
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    // Answers for the host made last.
    using Resolver = void* (*)(const char* name);
    static Resolver resolver();

    // A FolderItem whose path REALpathFromFolderItem hands out as a UTF-8 host string.
    void* makeFolderItem(const std::string& path);
    // A Date of these fields, for the setters to read.
    void* makeDate(const std::int32_t fields[6]);
    // A host string of these bytes, in UTF-8.
    void* makeString(const std::string& text);

    // A value the plugin handed over, dropped as the host drops it after use.
    static void drop(void* object);
    // The fields a constructor gave the object, as year, month, day, hour, minute, second.
    static const std::int32_t* fields(void* object);

    std::int32_t announcedApiLevel() const;
    std::int32_t registrations() const;
};

}  // namespace bench
