#include "tools/slewline-host/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

namespace {

constexpr double kFontSize = 12;
constexpr double kCharWidth = 7;  // a generous average width at that size
constexpr double kPanelMargin = 40;
constexpr double kCaptionWidth = 90;  // captions stand left of a text's origin, where no text reaches

// Appends the shortest decimal that reads back as the same 32-bit real; a value beyond the 32-bit
// range as the shortest that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char text[32];
    const auto real = static_cast<float>(value);
    auto [end, error] = std::isfinite(real) || !std::isfinite(value) ? std::to_chars(text, text + sizeof text, real)
                                                                     : std::to_chars(text, text + sizeof text, value);
    if (error == std::errc{}) {
        out.append(text, end);
    } else {
        out += '0';
    }
}

std::string Number(double value)
{
    std::string text;
    AppendNumber(text, value);
    return text;
}

// One element of a big picture, built in a buffer of its own and handed to the stream in one write.
class Element {
public:
    Element& operator<<(std::string_view text)
    {
        text_.append(text);
        return *this;
    }
    Element& operator<<(double value)
    {
        AppendNumber(text_, value);
        return *this;
    }
    // Text for XML: the markup characters escaped, control characters XML does not allow as '?'.
    Element& Escaped(std::string_view utf8)
    {
        for (char c : utf8) {
            switch (c) {
                case '&':
                    text_ += "&amp;";
                    break;
                case '<':
                    text_ += "&lt;";
                    break;
                case '>':
                    text_ += "&gt;";
                    break;
                case '"':
                    text_ += "&quot;";
                    break;
                default:
                    // XML 1.0 allows no control characters but tab, newline and carriage return.
                    text_ += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
            }
        }
        return *this;
    }
    const std::string& Text() const { return text_; }
    void WriteTo(std::ostream& out)
    {
        out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    std::string text_;
};

std::string Escape(std::string_view utf8)
{
    Element element;
    element.Escaped(utf8);
    return element.Text();
}

// The plug-in's 8-bit texts, for XML.
std::string EscapeAnsi(const std::string& ansi) { return Escape(AnsiToUtf8(ansi)); }

struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool Empty() const { return minX > maxX; }
};

const std::string& Shown(const simhost::ArtSpec& art) { return art.text.empty() ? art.id : art.text; }

double TextWidth(const simhost::ArtSpec& art)
{
    return std::max(1.0, static_cast<double>(Shown(art).size())) * kCharWidth;
}

bool Drawn(const simhost::ArtSpec& art) { return art.type == simhost::kTextArt && art.textPath.has_value(); }

// The page-space box of everything drawn in a panel, captions included.
Box PanelBox(const Panel& panel)
{
    Box box;
    for (const simhost::ArtSpec& art : panel.objects) {
        if (!Drawn(art)) continue;
        const TextMatrix& m = art.textPath->matrix;
        for (double x : {0.0, TextWidth(art)}) {
            for (double y : {-4.0, kFontSize}) box.Add(m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
        }
        if (panel.idCaptions || panel.captions.contains(art.id)) box.Add(m.tx - kCaptionWidth, m.ty);
    }
    if (box.Empty()) box.Add(0, 0);
    return box;
}

const std::string* Caption(const Panel& panel, const simhost::ArtSpec& art)
{
    auto caption = panel.captions.find(art.id);
    if (caption != panel.captions.end()) return &caption->second;
    return panel.idCaptions ? &art.id : nullptr;
}

// What the colours and strokes mean, one entry a line under the panels.
void WriteLegend(std::ostream& svg, double left, double top)
{
    struct Entry {
        const char* mark;
        const char* meaning;
    };
    const Entry entries[] = {
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#1f5fbf"/>)", "a selected text's box"},
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#888888"/>)", "a text that is not selected"},
        {R"(<rect x="0" y="-9" width="24" height="12" fill="none" stroke="#888888" stroke-dasharray="2 2"/>)",
         "a text whose path has a child (the command leaves it alone)"},
        {R"(<line x1="0" y1="0" x2="24" y2="0" stroke="#d04020" stroke-width="0.8"/>)", "its baseline"},
        {R"(<circle cx="0" cy="0" r="2" fill="#d04020"/>)",
         "its origin, named beside it; y points up, positive angles turn clockwise"},
    };
    double y = top;
    for (const Entry& entry : entries) {
        svg << "<g transform=\"translate(" << Number(left) << " " << Number(y) << ")\">" << entry.mark
            << "<text x=\"32\" y=\"2\" font-size=\"11\" fill=\"#333333\">" << entry.meaning << "</text></g>\n";
        y += 18;
    }
}

constexpr double kLegendHeight = 5 * 18;

// How texts and origins are drawn: each text's box (blue when selected, grey when not, dashed when
// its path has a child), its baseline, its text; each origin's dot and caption.
constexpr const char* kDocumentStyle =
    ".t rect{fill:none;stroke-width:0.5}.t line{stroke:#d04020;stroke-width:0.8}.t text{font-size:12px}"
    ".on rect{stroke:#1f5fbf}.on text{fill:#1f5fbf}.off rect{stroke:#888888}.off text{fill:#888888}"
    ".child rect{stroke-dasharray:2 2}.o circle{fill:#d04020}.o text{font-size:10px;text-anchor:end;fill:#333333}";

}  // namespace

void WriteDocumentSvg(std::ostream& svg, const std::vector<Panel>& panels)
{
    std::vector<Box> boxes;
    double width = kPanelMargin;
    double height = 0;
    std::size_t listed = 0;
    for (const Panel& panel : panels) {
        boxes.push_back(PanelBox(panel));
        width += boxes.back().maxX - boxes.back().minX + kPanelMargin;
        height = std::max(height, boxes.back().maxY - boxes.back().minY);
        listed = std::max<std::size_t>(
            listed, static_cast<std::size_t>(std::count_if(panel.objects.begin(), panel.objects.end(),
                                                           [](const simhost::ArtSpec& s) { return !Drawn(s); })));
    }
    width = std::max(width, 520.0);  // room for the legend
    const double top = 50;
    const double listTop = top + height + 40;
    const double legendTop = listTop + 18.0 * static_cast<double>(listed) + 20;
    const double totalHeight = legendTop + kLegendHeight + 10;

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\""
        << Number(totalHeight) << "\" viewBox=\"0 0 " << Number(width) << " " << Number(totalHeight)
        << "\" font-family=\"sans-serif\">\n"
        << "<style>" << kDocumentStyle << "</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    double left = kPanelMargin;
    for (std::size_t p = 0; p < panels.size(); ++p) {
        const Panel& panel = panels[p];
        const Box& box = boxes[p];
        // Page coordinates (y up) to the picture's (y down).
        const double ox = left - box.minX;
        const double oy = top + box.maxY;
        svg << "<g>\n<text x=\"" << Number(left) << "\" y=\"30\" font-size=\"16\" font-weight=\"bold\">"
            << Escape(panel.title) << "</text>\n";
        svg << "<g transform=\"translate(" << Number(ox) << " " << Number(oy) << ") scale(1 -1)\">\n";
        Element element;
        for (const simhost::ArtSpec& art : panel.objects) {
            if (!Drawn(art)) continue;
            const TextMatrix& m = art.textPath->matrix;
            const double textWidth = TextWidth(art);
            element << "<g class=\"t " << (art.selected ? "on" : "off") << (art.textPath->hasChild ? " child" : "")
                    << "\" transform=\"matrix(" << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " "
                    << m.ty << ")\"><rect y=\"-4\" width=\"" << textWidth << "\" height=\"" << kFontSize + 4
                    << "\"/><line x2=\"" << textWidth << "\"/><text transform=\"scale(1 -1)\">";
            element.Escaped(Shown(art)) << "</text></g>\n";
            element.WriteTo(svg);
        }
        svg << "</g>\n<g class=\"o\">\n";
        for (const simhost::ArtSpec& art : panel.objects) {
            const std::string* caption = Drawn(art) ? Caption(panel, art) : nullptr;
            if (caption == nullptr) continue;
            const TextMatrix& m = art.textPath->matrix;
            element << "<circle cx=\"" << ox + m.tx << "\" cy=\"" << oy - m.ty << "\" r=\"2\"/><text x=\""
                    << ox + m.tx - 6 << "\" y=\"" << oy - m.ty + 4 << "\">";
            element.Escaped(*caption) << "</text>\n";
            element.WriteTo(svg);
        }
        svg << "</g>\n";
        double y = listTop;
        for (const simhost::ArtSpec& art : panel.objects) {
            if (Drawn(art)) continue;
            std::string what = art.type == simhost::kTextArt ? "text without a path" : KindName(art.type);
            svg << "<text x=\"" << Number(left) << "\" y=\"" << Number(y) << "\" font-size=\"11\" fill=\""
                << (art.selected ? "#1f5fbf" : "#888888") << "\">" << Escape(art.id) << ": " << Escape(what)
                << (art.selected ? ", selected" : ", not selected") << "</text>\n";
            y += 18;
        }
        svg << "</g>\n";
        left += box.maxX - box.minX + kPanelMargin;
    }
    WriteLegend(svg, kPanelMargin, legendTop);
    svg << "</svg>\n";
}

namespace {

double PixelsX(int units) { return units * 6.0 / 4.0; }
double PixelsY(int units) { return units * 13.0 / 8.0; }

// Draws a 24-bit bitmap as runs of same-coloured pixels.
void DrawBitmap(std::ostream& svg, const std::vector<uint8_t>& bmp, double x, double y, double w, double h)
{
    if (bmp.size() < 40) return;
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    auto width = static_cast<int32_t>(u32(4));
    auto height = static_cast<int32_t>(u32(8));
    uint16_t bits = static_cast<uint16_t>(bmp[14] | bmp[15] << 8);
    std::size_t header = u32(0);
    if (bits != 24 || width <= 0 || height == 0 || width > 4096 || std::abs(height) > 4096) return;
    std::size_t rows = static_cast<std::size_t>(std::abs(height));
    std::size_t columns = static_cast<std::size_t>(width);
    std::size_t stride = (columns * 3 + 3) & ~std::size_t{3};
    if (header > bmp.size() || (bmp.size() - header) / stride < rows) return;
    // A static picture shows the bitmap at its own size, clipped to the control.
    svg << "<svg x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
        << Number(h) << "\" overflow=\"hidden\">";
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t source = height > 0 ? rows - 1 - row : row;
        const uint8_t* line = bmp.data() + header + source * stride;
        std::size_t start = 0;
        for (std::size_t column = 1; column <= columns; ++column) {
            bool same = column < columns && std::equal(line + column * 3, line + column * 3 + 3, line + start * 3);
            if (same) continue;
            char colour[8];
            (void)std::snprintf(colour, sizeof colour, "#%02x%02x%02x", line[start * 3 + 2], line[start * 3 + 1],
                                line[start * 3]);
            if (std::string(colour) != "#ffffff") {
                svg << "<rect x=\"" << start << "\" y=\"" << row << "\" width=\"" << column - start
                    << "\" height=\"1\" fill=\"" << colour << "\"/>";
            }
            start = column;
        }
    }
    svg << "</svg>";
}

}  // namespace

void WriteDialogSvg(std::ostream& svg, const simhost::ShownDialog& dialog,
                    const std::optional<std::vector<uint8_t>>& picture)
{
    const simhost::DialogTemplate& layout = dialog.layout;
    const double caption = 22;
    const double border = 3;
    const double width = PixelsX(layout.cx) + 2 * border;
    const double height = PixelsY(layout.cy) + caption + 2 * border;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\"" << Number(height)
        << "\" viewBox=\"0 0 " << Number(width) << " " << Number(height)
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#d4d0c8\" stroke=\"#404040\"/>\n"
        << "<rect x=\"" << border << "\" y=\"" << border << "\" width=\"" << Number(width - 2 * border)
        << "\" height=\"" << Number(caption - border) << "\" fill=\"#0a246a\"/>\n"
        << "<text x=\"" << border + 5 << "\" y=\"" << Number(caption - 6) << "\" fill=\"white\" font-weight=\"bold\">"
        << EscapeAnsi(layout.caption) << "</text>\n";
    const double ox = border;
    const double oy = caption + border;
    for (std::size_t i = 0; i < layout.items.size() && i < dialog.items.size(); ++i) {
        const simhost::DialogItemTemplate& item = layout.items[i];
        const std::string& text = dialog.items[i].text;
        double x = ox + PixelsX(item.x);
        double y = oy + PixelsY(item.y);
        double w = PixelsX(item.cx);
        double h = PixelsY(item.cy);
        uint32_t kind = item.style & 0x1F;
        if (item.className == "Button") {
            svg << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
                << Number(h) << "\" fill=\"#d4d0c8\" stroke=\"black\" stroke-width=\"" << ((kind == 1) ? 2 : 1)
                << "\"/>"
                << "<text x=\"" << Number(x + w / 2) << "\" y=\"" << Number(y + h / 2 + 4)
                << "\" text-anchor=\"middle\">" << EscapeAnsi(text) << "</text>\n";
        } else if (item.className == "Static" && kind == 0x7) {
            svg << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\"" << Number(w) << "\" height=\""
                << Number(h) << "\" fill=\"none\" stroke=\"black\"/>\n";
        } else if (item.className == "Static" && kind == 0xE) {
            if (picture) DrawBitmap(svg, *picture, x, y, w, h);
            svg << "\n";
        } else {
            // Static text: one line per carriage return or newline.
            std::istringstream lines(text);
            std::string line;
            double lineY = y + 11;
            while (std::getline(lines, line, '\r')) {
                std::istringstream parts(line);
                std::string part;
                bool any = false;
                while (std::getline(parts, part, '\n')) {
                    svg << "<text x=\"" << Number(x) << "\" y=\"" << Number(lineY) << "\">" << EscapeAnsi(part)
                        << "</text>\n";
                    lineY += 13;
                    any = true;
                }
                if (!any) lineY += 13;
            }
        }
    }
    svg << "</svg>\n";
}

}  // namespace slewline_host
