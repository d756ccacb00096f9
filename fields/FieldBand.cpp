/*
 * Paints the shaded band that a field's text is then written over.
 */
#include "fields/FieldBand.h"

#include "screen/Console.h"

// A width of zero draws no cell, but the cursor and colours are still set.
void DrawFieldBand(int column, int row, int width, TextColour fieldColour) {
    MoveCursor(column, row);
    SetColours(fieldColour, colour::Black);
    for (int cell = 0; cell < width; ++cell) WriteChar(kShadeCell);
}
