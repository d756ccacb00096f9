/*
 * Turns stored paragraphs into screen rows and counts the rows a whole screen takes.
 */
#include "content/Prose.h"

// The index is not checked: it must be below the paragraph's number of lines.
ShortText ScreenLine(const Paragraph& paragraph, std::size_t index) {
    ShortText line;
    const bool first = index == 0;
    switch (paragraph.kind) {
        case ParagraphKind::Plain:
            break;
        case ParagraphKind::Bullet:
            line = first ? ShortText(1, kBullet) + " " : ShortText("  ");
            break;
        case ParagraphKind::IndentedBullet:
            line = first ? "  " + ShortText(1, kBullet) + " " : ShortText("  ");
            break;
    }
    line.Append(ShortText(paragraph.lines[index]));
    return line;
}

int RowsUsed(const ProseScreen& screen) {
    // Three paragraphs have two gaps between them; an empty screen is tested apart, or it would
    // count -1 rows.
    int rows = screen.empty() ? 0 : int(screen.size()) - 1;
    for (const Paragraph& paragraph : screen) rows += int(paragraph.lines.size());
    return rows;
}
