/*
 * Shifts the text one byte within its own buffer to trade a terminator for a length byte or back;
 * the ranges overlap, hence memmove.
 */
#include "strings/counted_string.h"

#include <string.h>

unsigned char* ToCountedString(char* buffer)
{
    size_t length = 0;
    while (length <= kCountedStringMax && buffer[length] != '\0') ++length;
    if (length > kCountedStringMax) return NULL;
    memmove(buffer + 1, buffer, length);
    buffer[0] = (char)(unsigned char)length;
    return (unsigned char*)buffer;
}

char* ToTerminatedString(unsigned char* buffer)
{
    // Read first, because the move overwrites the length byte.
    size_t length = buffer[0];
    memmove(buffer, buffer + 1, length);
    buffer[length] = 0;
    return (char*)buffer;
}
