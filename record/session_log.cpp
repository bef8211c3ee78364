// The log file, its lines and the ids of the session's handles.
#include "record/session_log.h"

#include <stdlib.h>
#include <string.h>

namespace record {

namespace {

LogFile gFile;
// Set by OpenLog once CreateIn has filled gFile, and cleared by End at the first failed write;
// later lines are still built and numbered, but not written.
bool gOpen;
uint64_t gStart;
uint64_t gNumber;
char gPath[1024];
const char* gPlace = "";

// The ids given so far: an open-addressing table from address to kind and number, grown as needed.
struct Entry {
    const void* address;
    uint32_t kind;
    uint32_t number;
};
// Null with capacity 0 until the first Grow. From then on the capacity is a power of two and at
// least half the slots stay empty.
Entry* gEntries;
size_t gCapacity;
size_t gUsed;
uint32_t gNext[sizeof kKindWords / sizeof kKindWords[0]];

// Returns the slot that holds address, or the empty one where it belongs. The mask needs a
// capacity that is a power of two, and one slot must be empty or the search for an unknown address
// never ends. Null marks an empty slot, so it cannot be a key.
size_t Slot(const Entry* entries, size_t capacity, const void* address)
{
    uintptr_t hash = reinterpret_cast<uintptr_t>(address);
    // The mask keeps low bits only, and addresses aligned to 16 would still be multiples of 16
    // after the multiplication, so higher bits are folded down first.
    hash ^= hash >> 17;
    hash *= 0x9E3779B1u;
    size_t at = static_cast<size_t>(hash) & (capacity - 1);
    while (entries[at].address != nullptr && entries[at].address != address) at = (at + 1) & (capacity - 1);
    return at;
}

bool Grow()
{
    const size_t capacity = gCapacity == 0 ? 1024 : gCapacity * 2;
    Entry* entries = static_cast<Entry*>(calloc(capacity, sizeof(Entry)));
    if (entries == nullptr) return false;
    // Every entry is placed again because its slot depends on the capacity. gEntries is replaced
    // only afterwards, so a failed calloc leaves the old table as it was.
    for (size_t k = 0; k < gCapacity; ++k) {
        if (gEntries[k].address != nullptr) entries[Slot(entries, capacity, gEntries[k].address)] = gEntries[k];
    }
    free(gEntries);
    gEntries = entries;
    gCapacity = capacity;
    return true;
}

// The entry for address, made with a new number of kind when there is none or fresh is set.
const Entry* Find(const void* address, Kind kind, bool fresh)
{
    // Checked before the lookup: with 512 of 1024 slots used, the next Find doubles the table even
    // for a known address. Growing frees the old entries, so a pointer from Find holds only until
    // the next call.
    if (gUsed * 2 >= gCapacity && !Grow()) return nullptr;
    Entry& entry = gEntries[Slot(gEntries, gCapacity, address)];
    if (entry.address == nullptr) {
        ++gUsed;
    } else if (!fresh) {
        return &entry;
    }
    entry.address = address;
    entry.kind = static_cast<uint32_t>(kind);
    entry.number = ++gNext[kind];
    return &entry;
}

const char kHex[] = "0123456789abcdef";

}  // namespace

void Line::Raw(const char* text, size_t size)
{
    // After one piece is refused the later ones are dropped too, even those short enough to fit,
    // so no text follows a gap. length_ never passes kCapacity - 2, so the subtraction cannot
    // wrap.
    if (overflow_ || size > kCapacity - 2 - length_) {
        overflow_ = true;
        return;
    }
    memcpy(text_ + length_, text, size);
    length_ += size;
}

void Line::Raw(const char* text) { Raw(text, strlen(text)); }

// Begin leaves comma_ set, so Key("a"), Number(1), Key("b") add ,"a":1,"b": to the line.
void Line::Separate()
{
    if (comma_) Raw(",", 1);
    comma_ = true;
}

void Line::Unsigned(uint64_t value)
{
    char digits[24];
    size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Raw(digits + at, sizeof digits - at);
}

// Spins until busy_ is free and keeps it until End, which also guards gNumber and the id table.
// Every Begin needs its End: a second Begin on the same thread before that would spin forever.
void Line::Begin(const char* at)
{
    while (busy_.test_and_set(std::memory_order_acquire)) {
    }
    length_ = 0;
    overflow_ = false;
    comma_ = false;
    const uint64_t micros = Microseconds() - gStart;
    Raw("{\"n\":");
    Unsigned(++gNumber);
    Raw(",\"t\":");
    Unsigned(micros / 1000000u);
    // Six digits with leading zeros, filled from the right: 1002003 microseconds leave a rest of
    // 2003 and give 1.002003.
    char fraction[8] = {'.', 0, 0, 0, 0, 0, 0, 0};
    uint64_t rest = micros % 1000000u;
    for (int digit = 6; digit >= 1; --digit) {
        fraction[digit] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    Raw(fraction, 7);
    Raw(",\"at\":\"");
    Raw(at);
    Raw("\"");
    comma_ = true;
}

void Line::End()
{
    if (overflow_) {
        // A line that does not fit is said so, never cut into something else.
        length_ = 0;
        // Cleared before the Raw calls, which would otherwise drop the replacement too. The
        // replacement keeps the number Begin gave the lost line.
        overflow_ = false;
        Raw("{\"n\":");
        Unsigned(gNumber);
        Raw(",\"at\":\"lost\",\"note\":\"a line longer than the proxy's buffer\"");
    }
    Raw("}\n", 2);
    if (gOpen && !WriteBytes(gFile, text_, length_)) gOpen = false;
    length_ = 0;
    // Comes last, as another thread may overwrite text_ from here on.
    busy_.clear(std::memory_order_release);
}

void Line::Null()
{
    Separate();
    Raw("null", 4);
}

void Line::Number(int64_t value)
{
    Separate();
    if (value < 0) {
        Raw("-", 1);
        // Negated as unsigned, so that the lowest int64_t, which has no positive counterpart,
        // comes out as -9223372036854775808.
        Unsigned(0u - static_cast<uint64_t>(value));
    } else {
        Unsigned(static_cast<uint64_t>(value));
    }
}

void Line::Size(uint64_t value)
{
    Separate();
    Unsigned(value);
}

void Line::Bits(uint32_t bits)
{
    Separate();
    char text[10] = {'"'};
    for (int digit = 0; digit < 8; ++digit) text[1 + digit] = kHex[(bits >> (28 - 4 * digit)) & 0xF];
    text[9] = '"';
    Raw(text, sizeof text);
}

void Line::Text(const unsigned char* bytes, size_t size)
{
    Separate();
    Raw("\"", 1);
    for (size_t k = 0; k < size; ++k) {
        const unsigned char byte = bytes[k];
        if (byte == '"' || byte == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(byte)};
            Raw(escaped, sizeof escaped);
        } else if (byte >= 0x20 && byte < 0x7F) {
            const char plain = static_cast<char>(byte);
            Raw(&plain, 1);
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            Raw(escaped, sizeof escaped);
        }
    }
    Raw("\"", 1);
}

void Line::CString(const char* text)
{
    size_t length = 0;
    while (length < kLongestString) {
        // One page at a time: a string that runs into memory that cannot be read ends there.
        const uintptr_t at = reinterpret_cast<uintptr_t>(text + length);
        // The bytes left in this page: 256 from offset 3840, then whole pages. One readable byte
        // vouches for the rest of its page, so memchr must not look past it.
        const size_t toPageEnd = 4096 - (at & 4095);
        if (!Readable(text + length, 1)) break;
        const void* end = memchr(text + length, '\0', toPageEnd);
        if (end != nullptr) {
            length = static_cast<size_t>(static_cast<const char*>(end) - text);
            break;
        }
        length += toPageEnd;
    }
    // The steps can overshoot: from page offset 3840 without a terminator, length goes 256, 4352
    // and on to 65792, and is cut to 65536.
    if (length > kLongestString) length = kLongestString;
    Text(reinterpret_cast<const unsigned char*>(text), length);
}

void Line::Utf8(const char* text)
{
    Separate();
    Raw("\"", 1);
    for (const char* at = text; *at != '\0'; ++at) {
        const unsigned char byte = static_cast<unsigned char>(*at);
        if (byte == '"' || byte == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(byte)};
            Raw(escaped, sizeof escaped);
        } else if (byte < 0x20) {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            Raw(escaped, sizeof escaped);
        } else {
            Raw(at, 1);
        }
    }
    Raw("\"", 1);
}

void Line::Boolean(bool value)
{
    Separate();
    value ? Raw("true", 4) : Raw("false", 5);
}

// Nothing is escaped here, so word must hold no quote, backslash or control character.
void Line::Word(const char* word)
{
    Separate();
    Raw("\"", 1);
    Raw(word);
    Raw("\"", 1);
}

void Line::Id(const void* pointer, Kind kind)
{
    if (pointer == nullptr) {
        Null();
        return;
    }
    // A block or selection gets a new number at each call, so memory handed out again at an old
    // address does not share the old id. Other kinds keep the id their address already has.
    const Entry* entry = Find(pointer, kind, kind == kBlock || kind == kSelection);
    Separate();
    Raw("\"", 1);
    if (entry == nullptr) {
        Raw(kKindWords[kind]);
        Raw("#?");
    } else {
        // The kind comes from the entry, not from the caller, so an address first seen as another
        // kind still shows its first id.
        Raw(kKindWords[entry->kind]);
        Raw("#", 1);
        Unsigned(entry->number);
    }
    Raw("\"", 1);
}

void Line::BeginArray()
{
    Separate();
    Raw("[", 1);
    comma_ = false;
}

void Line::EndArray()
{
    Raw("]", 1);
    // The closed array was itself a value of whatever surrounds it, so a comma is due next. That
    // is why one flag is enough for any depth of nesting.
    comma_ = true;
}

void Line::BeginObject()
{
    Separate();
    Raw("{", 1);
    comma_ = false;
}

void Line::Key(const char* key)
{
    Separate();
    Raw("\"", 1);
    Raw(key);
    Raw("\":", 2);
    comma_ = false;
}

void Line::EndObject()
{
    Raw("}", 1);
    comma_ = true;
}

// One Line for the whole process, so that its busy_ orders all writers; its buffer of 1 MiB is
// also too large for many stacks.
Line& CurrentLine()
{
    static Line line;
    return line;
}

namespace {

// Writes value as width decimal digits at at; returns the end.
char* Digits(char* at, int value, int width)
{
    // Leading zeros come by themselves: 7 with width 2 gives 07. Digits beyond width are lost from
    // the left.
    for (int digit = width - 1; digit >= 0; --digit) {
        int rest = value;
        for (int k = 0; k < digit; ++k) rest /= 10;
        *at++ = static_cast<char>('0' + rest % 10);
    }
    return at;
}

const int kTimeWidths[6] = {4, 2, 2, 2, 2, 2};

// Creates the log in folder (length characters): Slewline-record-DATE-TIME-PID.jsonl, with a
// number after it when that name is taken.
bool CreateIn(PathChar* path, size_t length, size_t capacity)
{
    int now[6];
    UtcNow(now);
    char name[96];
    char* at = name;
    const char* prefix = "Slewline-record-";
    while (*prefix != '\0') *at++ = *prefix++;
    for (int field = 0; field < 6; ++field) {
        if (field == 3) *at++ = '-';
        at = Digits(at, now[field], kTimeWidths[field]);
    }
    *at++ = '-';
    uint32_t pid = ProcessId();
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid != 0);
    while (count > 0) *at++ = digits[--count];
    // The first try has no number, the others end in -2 to -9. Any failure of CreateNewFile leads
    // to the next try, so a folder that takes no files fails nine times before OpenLog turns to
    // the other one.
    for (int attempt = 1; attempt <= 9; ++attempt) {
        char* end = at;
        if (attempt > 1) {
            *end++ = '-';
            *end++ = static_cast<char>('0' + attempt);
        }
        const char* suffix = ".jsonl";
        while (*suffix != '\0') *end++ = *suffix++;
        *end = '\0';
        const size_t nameLength = static_cast<size_t>(end - name);
        if (length + nameLength + 1 > capacity) return false;
        // Copies the terminator as well. The name goes directly after the folder's length
        // characters, so these must already end in a separator; each try overwrites only the name.
        for (size_t k = 0; k <= nameLength; ++k) path[length + k] = static_cast<PathChar>(name[k]);
        if (CreateNewFile(path, &gFile)) return true;
    }
    return false;
}

}  // namespace

bool OpenLog(const char* recorder, const char* plugin)
{
    gStart = Microseconds();
    PathChar path[1024];
    size_t length = OwnFolder(path, sizeof path / sizeof path[0]);
    gPlace = "beside the recorder";
    gOpen = length > 0 && CreateIn(path, length, sizeof path / sizeof path[0]);
    if (!gOpen) {
        gPlace = "in the temporary folder";
        length = TemporaryFolder(path, sizeof path / sizeof path[0]);
        gOpen = length > 0 && CreateIn(path, length, sizeof path / sizeof path[0]);
    }
    if (!gOpen) {
        gPlace = "";
        return false;
    }
    if (PathText(path, gPath, sizeof gPath) == 0) memcpy(gPath, "(a path too long to show)", 26);
    int now[6];
    UtcNow(now);
    char started[24];
    // What follows each field: date and time joined by T and closed by Z, 20 characters and a
    // terminator in started.
    const char after[6] = {'-', '-', 'T', ':', ':', 'Z'};
    char* at = started;
    for (int field = 0; field < 6; ++field) {
        at = Digits(at, now[field], kTimeWidths[field]);
        *at++ = after[field];
    }
    *at = '\0';
    Line& line = CurrentLine();
    line.Begin("log");
    line.Key("log");
    line.Utf8("Slewline session");
    line.Key("format");
    line.Number(1);
    line.Key("recorder");
    line.Utf8(recorder);
    line.Key("pointerBytes");
    line.Number(static_cast<int64_t>(sizeof(void*)));
    line.Key("place");
    line.Utf8(gPlace);
    line.Key("file");
    line.Utf8(gPath);
    line.Key("plugin");
    line.Utf8(plugin);
    line.Key("started");
    line.Utf8(started);
    line.End();
    return true;
}

const char* LogPath() { return gPath; }
const char* LogPlace() { return gPlace; }

}  // namespace record
