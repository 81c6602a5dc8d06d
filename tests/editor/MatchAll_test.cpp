// "mAtch all" of the palette editor: after a palette with two entries
// swapped, the clipboard's bitmaps are remapped with the picture, colour by
// colour to where each colour went.
#include <gtest/gtest.h>

#include "Clipboard.h"
#include "PalFile.h"
#include "TaviKeys.h"
#include "X_Bitmap.h"
#include "editor_fixture.h"

namespace {

using editor_test::EditorMachine;

class MatchAll : public EditorMachine {};

TEST_F(MatchAll, RemapsTheClipboardAndThePicture) {
    paint(4, 2, [](int x, int) { return x < 2 ? 3 : 4; });
    std::vector<uint8_t> bm = {4, 1, 3, 4, 0, 4, 0, 0, 0, 0};
    ASSERT_TRUE(ClipAddBM("PIECE.PBM", bm, 4));
    Palette768 swapped = EdPalette;
    for (int c = 0; c < 3; ++c) std::swap(swapped[size_t(3 * 3 + c)], swapped[size_t(3 * 4 + c)]);
    PalFileName = "SWAP.PAL";
    SavePalFile(swapped);
    main_keys(std::string("PEL") + char(KEY_BACKSPACE) + "swap" + char(KEY_ENTER) + "A" + char(KEY_ESC));
    EXPECT_EQ(EdPixel(0, 0), 4);
    EXPECT_EQ(EdPixel(3, 1), 3);
    std::vector<uint8_t> back(4 * 2 + 2, 0);
    ASSERT_TRUE(PBMtoBM(ClipData(1), back));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 2, back.begin() + 6), (std::vector<uint8_t>{4, 3, 0, 3}));
}

}  // namespace
