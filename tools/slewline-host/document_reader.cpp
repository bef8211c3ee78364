/*
 * Reads a JSON document into a list of art objects, in one fast pass when the text is good and
 * with a partial second pass when it breaks the format. In the first pass DocumentReader walks its
 * states over plain pointers and numbers the parser's events. A format fault is thrown as a
 * GrammarError carrying an event number, and ParseDocument then replays the text through
 * EventLocator and TrackingIterator to turn that number into a line and column. Both readers must
 * therefore count events alike. Syntax errors skip the replay, because the library supplies their
 * position.
 */
#include "tools/slewline-host/document_io.h"

#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "simhost/file_bytes.h"

namespace slewline_host {

// Shared by reference and built once, on first use, so the entry pointer that ArtField holds
// during its search stays valid.
const std::vector<ArtKind>& ArtKinds()
{
    static const std::vector<ArtKind> kinds = {
        {"group", simhost::kGroupArt}, {"path", simhost::kPathArt},     {"compoundPath", simhost::kCompoundPathArt},
        {"text", simhost::kTextArt},   {"placed", simhost::kPlacedArt}, {"raster", simhost::kRasterArt},
    };
    return kinds;
}

std::string KindName(int16_t type)
{
    // A linear search is enough for a table this short; a type it does not hold is spelt with its
    // number instead.
    for (const ArtKind& kind : ArtKinds()) {
        if (kind.type == type) return kind.name;
    }
    return "type " + std::to_string(type);
}

namespace {

// Documents of a million texts are about 128 MB; this bounds what one read takes.
constexpr std::size_t kLargestDocument = std::size_t{1} << 30;

std::string KindList()
{
    std::string out;
    // Follows the table's order, so a kind added there appears in the error message without a
    // change here.
    for (const ArtKind& kind : ArtKinds()) out += (out.empty() ? "" : ", ") + std::string(kind.name);
    return out;
}

// Line and column (from 1) of a byte offset.
std::string Place(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t column = 1;
    // Walks from the start each time, which is acceptable because it runs once, for the error that
    // ends the parse. Tabs and bytes of longer UTF-8 characters count as one column each.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// An iterator over the text that tells how far the parser has read, for the place of an error.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Used for the replay alone. The slot belongs to the EventLocator, and copies of the iterator
    // keep writing to it.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    // After the step the slot is one past the byte just consumed, so its distance from the start
    // is the number of bytes read.
    TrackingIterator& operator++()
    {
        *furthest_ = ++at_;
        return *this;
    }
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

// A fault the grammar found: at which of the parser's events, and what. The place in the text is
// found afterwards, so that the fast pass reads plain pointers.
struct GrammarError {
    // Counted from 1, in the order the parser raises events.
    std::size_t event;
    // Names the field and the fault; ParseDocument puts the file and the line in front.
    std::string message;
};

// Reads the text again up to the given event and says how far the parser had read by then.
class EventLocator {
public:
    using json = nlohmann::json;

    // The target must be an event the first pass really reached, or the replay would run on
    // without stopping at it.
    explicit EventLocator(std::size_t target) : target_(target) {}
    const char** Furthest() { return &furthest_; }

    // Each handler counts exactly one event, keys and closing brackets included, just as
    // DocumentReader does. A handler that counted differently would shift the places reported for
    // later faults.
    bool null() { return Next(); }
    bool boolean(bool /*value*/) { return Next(); }
    bool number_integer(json::number_integer_t /*value*/) { return Next(); }
    bool number_unsigned(json::number_unsigned_t /*value*/) { return Next(); }
    bool number_float(json::number_float_t /*value*/, const json::string_t& /*text*/) { return Next(); }
    bool string(json::string_t& /*value*/) { return Next(); }
    bool binary(json::binary_t& /*value*/) { return Next(); }
    bool start_object(std::size_t /*size*/) { return Next(); }
    bool key(json::string_t& /*name*/) { return Next(); }
    bool end_object() { return Next(); }
    bool start_array(std::size_t /*size*/) { return Next(); }
    bool end_array() { return Next(); }
    // The first pass reached the target without a syntax error, so the replay stops before it
    // could meet one. The library still requires the handler.
    static bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                            const nlohmann::detail::exception& /*error*/)
    {
        return false;
    }

private:
    // False tells the parser to stop. With a target of 3, events 1 and 2 return true and the third
    // returns false, leaving the slot where the parser had read to at that moment.
    bool Next() { return ++events_ < target_; }

    std::size_t target_;
    std::size_t events_ = 0;
    // Null until ParseDocument points it at the start of the text, which it does before the
    // replay.
    const char* furthest_ = nullptr;
};

// The document's grammar as a state machine over the parser's events. Each event counts, from 1,
// so that a fault's place can be found again.
class DocumentReader {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    DocumentReader(std::string_view text, std::string origin) : text_(text), origin_(std::move(origin))
    {
        // Every object names its kind: counting the names is much faster than growing the tables
        // a million times, and an over-count only reserves.
        std::size_t estimate = 0;
        // The name with its quotes is six characters long, so the search resumes right after each
        // match.
        for (std::size_t at = text.find("\"kind\""); at != std::string_view::npos; at = text.find("\"kind\"", at + 6))
            ++estimate;
        objects_.reserve(estimate);
        // Both containers end with one entry per object, so the one estimate serves for both.
        ids_.reserve(estimate);
    }

    // Leaves the reader without its list, so it is called last.
    std::vector<simhost::ArtSpec> Take() { return std::move(objects_); }

    // Value events are counted inside Value, while keys and ends are counted in their own
    // handlers. None of them returns false: a fault is thrown.
    bool null() { return Value(Kind::Null, "null"); }
    bool boolean(bool value)
    {
        // Stored before the call, since Value receives the kind and not the content.
        boolean_ = value;
        return Value(Kind::Boolean, "a boolean");
    }
    bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t& /*text*/) { return Number(value); }
    bool string(string_t& value)
    {
        // A copy: the parser's buffer keeps its capacity for the next string, and so does this.
        string_ = value;
        return Value(Kind::String, "a string");
    }
    bool binary(binary_t& /*value*/) { return Value(Kind::Other, "binary data"); }
    bool start_object(std::size_t /*size*/) { return Value(Kind::Object, "an object"); }
    bool start_array(std::size_t /*size*/) { return Value(Kind::Array, "an array"); }
    bool key(string_t& name);
    // Counts first and then applies the grammar, so a fault found while closing carries the number
    // of this event unless an earlier one is chosen.
    bool end_object()
    {
        ++events_;
        return EndObject();
    }
    bool end_array()
    {
        ++events_;
        return EndArray();
    }
    // What is wrong at position, in this program's words (the library's are its own).
    std::string SyntaxError(const nlohmann::detail::exception& error, std::size_t position) const
    {
        // Decided by id before the wording is examined, as an overflowing number is valid JSON and
        // needs its own message.
        if (error.id == 406) return "a number beyond the range of a double";
        const std::string what = error.what();
        // The test for empty text must come before the lookup below, where size() - 1 would wrap
        // round for an empty view.
        if (what.find("unexpected end of input") != std::string::npos || text_.empty())
            return "not JSON: the file ends before the document does";
        // The character the parser stopped at. The position counts from 1, so it is lowered by
        // one, and the minimum keeps it inside the text when the parser read past the end.
        const auto c = static_cast<unsigned char>(text_[std::min(position == 0 ? 0 : position - 1, text_.size() - 1)]);
        // Must come before the next test: the library words this case as an invalid string too, so
        // the broader phrase would hide it.
        if (what.find("ill-formed UTF-8 byte") != std::string::npos)
            return "not JSON: an ill-formed UTF-8 byte in a string";
        if (what.find("invalid string") != std::string::npos) {
            // JSON forbids raw control characters in strings. A line break typed inside the
            // quotes, for instance, is reported as byte 10.
            return c < 0x20 ? "not JSON: a control character (byte " + std::to_string(c) +
                                  ") in a string, where JSON writes it escaped"
                            : "not JSON: a string that is not written as JSON writes strings";
        }
        // Tab, newline and carriage return are JSON whitespace and pass. The test stands before
        // the one for literals because the library calls a stray control character an invalid
        // literal.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "not JSON: a control character (byte " + std::to_string(c) + ") outside a string";
        if (what.find("invalid literal") != std::string::npos || what.find("invalid number") != std::string::npos)
            return "not JSON: a word or number JSON does not have";
        // Shows printable ASCII as it is and a question mark for other bytes, so half of a UTF-8
        // sequence never gets into the message. For "{]" the position is 2, the index 1, and the
        // message names ']'.
        return std::string("not JSON: '") + static_cast<char>(c >= 0x20 && c < 0x7F ? c : '?') +
               "' where JSON has no place for it";
    }

    bool parse_error(std::size_t position, const std::string& /*token*/, const nlohmann::detail::exception& error)
    {
        // The library's message begins with its own name for the error and the place, which ours
        // says once: "[json.exception.parse_error.101] parse error at line 2, column 14: ".
        throw InputError(origin_ + ": " + Place(text_, position == 0 ? 0 : position - 1) + ": " +
                         SyntaxError(error, position));
    }

private:
    // Kinds are what the grammar compares; the three number events count as one, and Other is
    // accepted nowhere.
    enum class Kind { Null, Boolean, Number, String, Object, Array, Other };
    // Where the parser is in the document.
    enum class State { Top, TopObject, Objects, Art, TextPath, Matrix, Done };

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const
    {
        // The count already includes the current event, because handlers raise it before they
        // check anything.
        throw GrammarError{events_, where + ": " + what};
    }
    // A fault of a whole object (a field missing): placed where the object starts, not where it ends.
    [[noreturn]] static void FailAt(std::size_t event, const std::string& where, const std::string& what)
    {
        throw GrammarError{event, where + ": " + what};
    }
    // Valid as the current index until FinishArt appends the object, which is its last step.
    std::string ArtPlace() const { return "objects[" + std::to_string(objects_.size()) + "]"; }
    // Called when a fault is being reported, so good documents do not pay for building these
    // strings. It reads the state, so it must run before the state changes.
    std::string FieldPlace() const
    {
        switch (state_) {
            case State::TopObject:
                return key_;
            case State::Art:
                return ArtPlace() + "." + key_;
            default:
                return ArtPlace() + ".textPath." + key_;
        }
    }
    bool Number(double value)
    {
        number_ = value;
        return Value(Kind::Number, "a number");
    }
    bool Value(Kind kind, const char* name);
    void ArtField(Kind kind, const char* name);
    void TextPathField(Kind kind, const char* name);
    void FinishArt();
    bool EndObject();
    bool EndArray();

    std::string_view text_;
    std::string origin_;
    // Raised once per event and never reset; the start markers below are copies of it.
    std::size_t events_ = 0;
    // The events that opened the document, the current object and its text path.
    std::size_t topStart_ = 0, artStart_ = 0, pathStart_ = 0;
    State state_ = State::Top;
    // Holds the latest name until the next key. Numbers inside a matrix raise no key, so it still
    // says "matrix" there.
    std::string key_;
    // The known fields seen so far, one bit each: at the top level, in the current object and in
    // its text path.
    unsigned topKeys_ = 0, artKeys_ = 0, pathKeys_ = 0;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;

    std::vector<simhost::ArtSpec> objects_;
    // Covers the whole document, so two objects far apart cannot share an id.
    std::unordered_set<std::string> ids_;
    simhost::ArtSpec art_;
    // Cleared when an object opens and tested when it closes.
    bool hasId_ = false, hasKind_ = false, hasTextPath_ = false;
    simhost::TextPathSpec textPath_;
    std::size_t matrixCount_ = 0;
    float matrix_[6] = {};
};

// The bit of a known field of an object in that state; 0 for a field the format does not have.
unsigned FieldBit(bool top, bool art, const std::string& key)
{
    // A name's index is its bit, so for an object "id" is 1, "kind" 2, "selected" 4, "text" 8 and
    // "textPath" 16. The same bits mean other names at other levels, which is why each level has
    // its own mask.
    static constexpr std::string_view kTop[] = {"objects"};
    static constexpr std::string_view kArt[] = {"id", "kind", "selected", "text", "textPath"};
    static constexpr std::string_view kPath[] = {"matrix", "hasChild"};
    // Generic because the three arrays have different lengths and so different types.
    auto find = [&key](const auto& names) {
        for (unsigned i = 0; i < std::size(names); ++i) {
            if (key == names[i]) return 1u << i;
        }
        return 0u;
    };
    return top ? find(kTop) : art ? find(kArt) : find(kPath);
}

bool DocumentReader::key(string_t& name)
{
    ++events_;
    key_ = std::move(name);
    // Keys arrive in just three states, so what is neither the top level nor an art object is a
    // text path.
    unsigned& seen = state_ == State::TopObject ? topKeys_ : state_ == State::Art ? artKeys_ : pathKeys_;
    const unsigned bit = FieldBit(state_ == State::TopObject, state_ == State::Art, key_);
    // After "id" and "kind" the mask is 3; a second "kind" has bit 2, and 3 & 2 is not zero, so it
    // is a duplicate. An unknown name has bit 0, never counts as repeated, and is refused when its
    // value comes.
    const bool again = (seen & bit) != 0;
    seen |= bit;
    if (again) {
        const std::string where = state_ == State::TopObject ? "top level"
                                  : state_ == State::Art     ? ArtPlace()
                                                             : ArtPlace() + ".textPath";
        Fail(where, "duplicate field \"" + key_ + "\"");
    }
    return true;
}

// The centre of the state machine: the state says what may stand here, and an accepted brace or
// bracket moves one level deeper. The end handlers undo those moves, so the states follow the
// nesting of the text.
bool DocumentReader::Value(Kind kind, const char* name)
{
    // Raised before the switch, because the start markers set below must hold the number of this
    // very event.
    ++events_;
    switch (state_) {
        case State::Top:
            if (kind != Kind::Object)
                Fail("top level", "expected an object with \"objects\", found " + std::string(name));
            state_ = State::TopObject;
            topStart_ = events_;
            return true;
        case State::TopObject:
            if (key_ != "objects") Fail("top level", "unknown field \"" + key_ + "\"");
            if (kind != Kind::Array) Fail("objects", "expected an array, found " + std::string(name));
            state_ = State::Objects;
            return true;
        case State::Objects:
            if (kind != Kind::Object) Fail(ArtPlace(), "expected an object, found " + std::string(name));
            state_ = State::Art;
            // Kept so that a fault noticed at the closing brace can be placed at the opening one.
            artStart_ = events_;
            artKeys_ = 0;
            // FinishArt moved the last object away; starting afresh also keeps its optional fields
            // from leaking into this one.
            art_ = simhost::ArtSpec{};
            art_.selected = false;
            hasId_ = hasKind_ = hasTextPath_ = false;
            return true;
        case State::Art:
            ArtField(kind, name);
            return true;
        case State::TextPath:
            TextPathField(kind, name);
            return true;
        case State::Matrix:
            // Refuses strings, nulls and nested arrays, and also a seventh number, before the
            // array is written to.
            if (kind != Kind::Number || matrixCount_ == 6)
                Fail(ArtPlace() + ".textPath.matrix", "expected six numbers [a, b, c, d, tx, ty]");
            {
                const auto real = static_cast<float>(number_);
                // Checks the value after narrowing as well: 1e39 is a finite double but beyond
                // what a 32-bit real holds.
                if (!std::isfinite(number_) || !std::isfinite(real)) {
                    Fail(ArtPlace() + ".textPath.matrix[" + std::to_string(matrixCount_) + "]",
                         "not a finite 32-bit real");
                }
                matrix_[matrixCount_++] = real;
            }
            return true;
        // With the parser checking for trailing text itself, such text is reported as a syntax
        // error and does not arrive here.
        case State::Done:
            break;
    }
    Fail("top level", "more after the document");
}

void DocumentReader::ArtField(Kind kind, const char* name)
{
    // Builds the place when the kinds differ, not on each call.
    auto expect = [&](Kind wanted, const char* what) {
        if (kind != wanted) Fail(FieldPlace(), std::string("expected ") + what + ", found " + name);
    };
    if (key_ == "id") {
        expect(Kind::String, "a string");
        if (string_.empty()) Fail(FieldPlace(), "an id must not be empty");
        // Copied and not moved, so that string_ keeps its capacity for the strings to come.
        art_.id = string_;
        hasId_ = true;
    } else if (key_ == "kind") {
        expect(Kind::String, "a string");
        const ArtKind* found = nullptr;
        for (const ArtKind& candidate : ArtKinds()) {
            // Compares contents, as the left side is a std::string. The names in the table differ,
            // so going on after a match changes nothing.
            if (string_ == candidate.name) found = &candidate;
        }
        if (found == nullptr) Fail(FieldPlace(), "unknown kind \"" + string_ + "\" (one of " + KindList() + ")");
        art_.type = found->type;
        hasKind_ = true;
    } else if (key_ == "selected") {
        expect(Kind::Boolean, "true or false");
        art_.selected = boolean_;
    } else if (key_ == "text") {
        expect(Kind::String, "a string");
        art_.text = string_;
    } else if (key_ == "textPath") {
        // Returns with the state unchanged, so the object simply goes on with its next key, as if
        // the field were absent.
        if (kind == Kind::Null) return;
        if (kind != Kind::Object) Fail(FieldPlace(), std::string("expected an object or null, found ") + name);
        hasTextPath_ = true;
        textPath_ = simhost::TextPathSpec{};
        matrixCount_ = 0;
        pathKeys_ = 0;
        // FinishArt and EndObject blame this event when the text path lacks a matrix or sits on an
        // object that is not text.
        pathStart_ = events_;
        state_ = State::TextPath;
    } else {
        Fail(ArtPlace(), "unknown field \"" + key_ + "\"");
    }
}

void DocumentReader::TextPathField(Kind kind, const char* name)
{
    if (key_ == "matrix") {
        if (kind != Kind::Array) Fail(FieldPlace(), "expected six numbers [a, b, c, d, tx, ty]");
        // The numbers arrive as separate events, which Value collects until EndArray checks their
        // count.
        state_ = State::Matrix;
    } else if (key_ == "hasChild") {
        if (kind != Kind::Boolean) Fail(FieldPlace(), std::string("expected true or false, found ") + name);
        textPath_.hasChild = boolean_;
    } else {
        Fail(ArtPlace() + ".textPath", "unknown field \"" + key_ + "\"");
    }
}

bool DocumentReader::EndArray()
{
    if (state_ == State::Matrix) {
        if (matrixCount_ != 6) Fail(ArtPlace() + ".textPath.matrix", "expected six numbers [a, b, c, d, tx, ty]");
        // Assigned in one step after the count is known to be six, so a short matrix never reaches
        // the spec.
        textPath_.matrix = {matrix_[0], matrix_[1], matrix_[2], matrix_[3], matrix_[4], matrix_[5]};
        state_ = State::TextPath;
        return true;
    }
    state_ = State::TopObject;  // the end of "objects"
    return true;
}

bool DocumentReader::EndObject()
{
    switch (state_) {
        case State::TextPath:
            // The bit is set when the key arrives, and by this brace its value has passed the
            // array checks, so the bit means a complete matrix.
            if ((pathKeys_ & FieldBit(false, false, "matrix")) == 0)
                FailAt(pathStart_, ArtPlace() + ".textPath", "missing field \"matrix\"");
            art_.textPath = textPath_;
            state_ = State::Art;
            return true;
        case State::Art:
            FinishArt();
            state_ = State::Objects;
            return true;
        case State::TopObject:
            // A plain zero test works because "objects" is the sole known top-level field, and an
            // unknown one has already been refused at its value.
            if (topKeys_ == 0) FailAt(topStart_, "top level", "missing field \"objects\"");
            state_ = State::Done;
            return true;
        default:
            return true;
    }
}

// Runs the checks that need the whole object, since its fields may come in any order, and then
// appends it.
void DocumentReader::FinishArt()
{
    const std::string where = ArtPlace();
    // In {"objects":[{"kind":"path"}]} the object's brace is event 4 and its end event 7; the
    // fault is thrown with 4, so the place is just past the opening brace.
    if (!hasId_) FailAt(artStart_, where, "missing field \"id\"");
    if (!hasKind_) FailAt(artStart_, where, "missing field \"kind\"");
    // pathStart_ belongs to this object here, because it is set together with hasTextPath_.
    if (hasTextPath_ && art_.type != simhost::kTextArt)
        FailAt(pathStart_, where + ".textPath", "only text objects have a text path");
    // The id is copied into the set, so it is still there for the message and for the move that
    // follows.
    if (!ids_.insert(art_.id).second) FailAt(artStart_, where + ".id", "duplicate id \"" + art_.id + "\"");
    objects_.push_back(std::move(art_));
}

}  // namespace

std::vector<simhost::ArtSpec> ParseDocument(std::string_view text, const std::string& origin)
{
    DocumentReader reader(text, origin);
    // Catches grammar faults alone. An InputError from parse_error already has its place and
    // passes straight through.
    try {
        nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader);
    } catch (const GrammarError& error) {
        // The text again, up to the event at fault, through an iterator that says how far it got.
        EventLocator locator(error.event);
        *locator.Furthest() = text.data();
        // The slot was set to the start of the text first, so the subtraction below is valid.
        TrackingIterator begin(text.data(), locator.Furthest());
        TrackingIterator end(text.data() + text.size(), locator.Furthest());
        nlohmann::json::sax_parse(begin, end, &locator);
        // The number of bytes read up to the faulty event, which is the offset just after the last
        // of them.
        const auto offset = static_cast<std::size_t>(*locator.Furthest() - text.data());
        throw InputError(origin + ": " + Place(text, offset) + ": " + error.message);
    }
    return reader.Take();
}

std::vector<simhost::ArtSpec> ReadDocument(const std::filesystem::path& path)
{
    // Refused before the file system is asked, so the message can say what is wrong with the
    // argument itself.
    if (path.empty()) throw InputError("DOC: an empty path");
    if (path == "-")
        throw InputError("-: a document is read from a file; standard input (\"-\") is not supported for DOC");
    std::vector<uint8_t> bytes;
    try {
        bytes = simhost::ReadRegularFile(path, kLargestDocument);
    } catch (const std::runtime_error& error) {
        // Reading failures take the same exception type as format faults, so a caller needs to
        // handle just one.
        throw InputError(error.what());
    }
    // True for a file of zero bytes as well, since all_of holds for an empty range. The four
    // characters are JSON's whitespace, so a blank file gets this hint instead of a syntax error.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
        throw InputError(path.string() + ": the file is empty: a document is a JSON object, {\"objects\": [...]}");
    // The view points into bytes, which lives until the parse has returned.
    return ParseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string());
}

}  // namespace slewline_host
