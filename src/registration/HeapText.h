// Ordinary heap copies of texts: the generated module names and rewritten declarations, which the host keeps.
#pragma once

// Null when no memory is to be had.
char* CopyHeapText(const char* text);
void FreeHeapText(char* text);
