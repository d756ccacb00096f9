/*
 * Edits a line of text in place, working directly on the caller's string. The loop reads a key,
 * first lets the full-field check refuse it, and then types, erases, moves the cursor or finishes.
 * The Field passed between the helpers holds the cursor position and the insert state for one
 * edit. Changes to the text repaint the band, then the answer, then the cursor, in that order,
 * since the first two move the cursor.
 */
#include "fields/TextField.h"

#include "fields/Beep.h"
#include "fields/FieldBand.h"
#include "pc/BiosKeys.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

namespace {

using pc::code::Backspace;
using pc::code::Enter;
using pc::code::Escape;
// The first code after Escape (27), so Backspace, Enter and Escape all fall below it and are not
// typed.
constexpr std::uint8_t kFirstTypedCharacter = 28;

struct Field {
    ShortText& answer;
    std::uint8_t column;
    std::uint8_t row;
    TextColour fieldColour;
    TextColour textColour;
    std::uint8_t maxLength;
    std::int16_t position = 0;  // characters before the cursor
    // Off at the start, when typing appends; Left or Right turns it on, and it stays on until the
    // edit ends.
    bool inserting = false;
};

void DrawBand(const Field& field) { DrawFieldBand(field.column, field.row, field.maxLength, field.fieldColour); }

// The whole answer, past the field's last cell too when it has grown longer.
void DrawText(const Field& field) {
    MoveCursor(field.column, field.row);
    SetColours(field.textColour, field.fieldColour);
    WriteText(field.answer);
}

void PlaceCursor(const Field& field) { MoveCursor(field.column + field.position, field.row); }

void Redraw(const Field& field) {
    DrawBand(field);
    DrawText(field);
    PlaceCursor(field);
}

std::int16_t AnswerLength(const Field& field) { return std::int16_t(field.answer.Length()); }

void TypeCharacter(Field& field, std::uint8_t character) {
    if (field.inserting)
        field.answer.Insert(std::size_t(field.position), character);
    else
        field.answer.Append(character);
    ++field.position;
    Redraw(field);
}

// With "abc" and the cursor at 3, the character at index 2 goes and the cursor moves to 2.
void EraseBeforeCursor(Field& field) {
    // At 0 the index below would be -1, a huge number once converted to std::size_t.
    if (field.position == 0) {
        Beep();
        return;
    }
    // The fresh band covers the cell that the shortened answer no longer reaches.
    DrawBand(field);
    field.answer.Erase(std::size_t(field.position - 1));
    --field.position;
    DrawText(field);
    PlaceCursor(field);
}

void EraseAtCursor(Field& field) {
    if (field.answer.Empty()) {
        Beep();
        return;
    }
    DrawBand(field);
    field.answer.Erase(std::size_t(field.position));  // after the last character: nothing
    DrawText(field);
    PlaceCursor(field);
}

void MoveLeft(Field& field) {
    field.inserting = true;
    if (field.position > 0)
        --field.position;
    else
        Beep();
    PlaceCursor(field);
}

void MoveRight(Field& field) {
    field.inserting = true;
    // In "abc", Right from 1 goes to 2 without a sound; from 2 it goes to 3, after the last
    // character, and beeps.
    if (field.position + 1 < AnswerLength(field)) {
        ++field.position;
    } else {
        field.position = AnswerLength(field);
        Beep();
    }
    // Reached as well when the answer fills the field: with a maximum of 3, "abc" and the cursor
    // at 2, this is the second beep.
    if (field.position >= field.maxLength) {
        field.position = field.maxLength;
        Beep();
    }
    PlaceCursor(field);
}

void HandleExtendedKey(Field& field, std::uint8_t scanCode) {
    switch (scanCode) {
        case pc::scan::Home:
            // Position and screen cursor have to change together, as later edits go by the
            // position alone.
            field.position = 0;
            MoveCursor(field.column, field.row);
            break;
        case pc::scan::Left:
            MoveLeft(field);
            break;
        case pc::scan::Right:
            MoveRight(field);
            break;
        case pc::scan::End:
            field.position = AnswerLength(field);
            PlaceCursor(field);
            break;
        case pc::scan::Delete:
            EraseAtCursor(field);
            break;
        default:  // function keys, PgUp, PgDn, Insert, Up, Down, Alt and Ctrl combinations
            break;
    }
}

// With the cursor after the field's last cell only Backspace, Enter and Escape
// still act; anything else is refused, an extended key with its scan code.
bool RefuseAtFullField(Field& field, std::uint8_t key) {
    // The cursor decides, not the answer's length. With a maximum of 0 this holds from the start.
    if (field.position < field.maxLength) return false;
    if (key == Backspace || key == Enter || key == Escape) return false;
    Beep();
    // The position can lie further right, after End or with a long answer passed in; a refused key
    // brings it back to the cell after the field.
    field.position = field.maxLength;
    MoveCursor(field.column + field.maxLength, field.row);
    // Takes the scan code out of the queue, or the next pass would read it as a typed character:
    // Up's 72 would become an 'H'.
    if (key == 0) GetKey();
    return true;
}

// Leaves the field's background colour behind, so that what is written next stands on black.
void Finish(const Field& field) {
    SetColours(field.textColour, colour::Black);
    WriteLineEnd();
}

}  // namespace

// The answer passed in is the starting text, with the cursor after it. Enter and Escape both leave
// it as edited: Escape restores nothing, and the caller gets no return value to tell the two
// apart.
void EditTextField(ShortText& answer, std::uint8_t column, std::uint8_t row,
                   TextColour fieldColour, TextColour textColour, std::uint8_t maxLength) {
    Field field{answer, column, row, fieldColour, textColour, maxLength};

    DrawBand(field);
    // Drawing the band left its own colours set and the cursor after its last cell, so both are
    // set again before any text.
    SetColours(textColour, fieldColour);
    MoveCursor(column, row);
    if (!answer.Empty()) {
        field.position = AnswerLength(field);
        // Clipped to the field here only; later redraws show the whole answer.
        WriteText(ShortText(answer.View().substr(0, maxLength)));
        PlaceCursor(field);
    }

    for (;;) {
        const std::uint8_t key = GetKey();
        // Has to come before the other branches: a refused extended key has already had its scan
        // code read, so the pass must end here.
        if (RefuseAtFullField(field, key)) continue;
        if (key >= kFirstTypedCharacter) {
            TypeCharacter(field, key);
        } else if (key == Enter) {
            Finish(field);
            return;
        } else if (key == Escape) {
            Finish(field);
            WriteText("You pressed escape!");
            WriteLineEnd();
            return;
        } else if (key == Backspace) {
            EraseBeforeCursor(field);
        } else if (key == 0) {
            HandleExtendedKey(field, GetKey());
        }
        // Other control codes do nothing.
    }
}
