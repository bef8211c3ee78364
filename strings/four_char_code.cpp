/*
 * Packs and unpacks codes with shifts, so the result does not depend on the machine's byte order.
 */
#include "strings/four_char_code.h"

FourCharCode ReadFourCharKey(const unsigned char* counted)
{
    FourCharCode code = 0;
    // The key "ab" gives 0x6261.
    for (unsigned i = 0; i < 4 && i < counted[0]; ++i) code |= (FourCharCode)counted[1 + i] << (8 * i);
    return code;
}

void WriteFourCharCode(FourCharCode code, unsigned char* buffer)
{
    buffer[0] = 4;
    for (unsigned i = 0; i < 4; ++i) buffer[1 + i] = (unsigned char)(code >> (8 * i));
}
