// TBitmap, TPicture and TImageList, and copying between canvases with raster operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GraphicsTestSupport.h"

namespace kesto {
namespace {

TEST(Bitmap, SizePixelsAndCanvas) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    // A bitmap without a size has a canvas but no handle; SetSize brings it into being.
    EXPECT_FALSE(b.Canvas()->HandleAllocated());
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.SetSize(30, 20);
    // Setting width and height in one call raises one change event.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(b.Canvas()->HandleAllocated());
    EXPECT_EQ(b.Pixel(0, 0), clWhite);  // new bitmaps are white
    b.Canvas()->Brush()->SetColor(clNavy);
    b.Canvas()->FillRect(TRect{0, 0, 10, 10});
    // Bitmap and canvas work on the same pixels, so a pixel set through one is read through the
    // other, in both directions.
    b.SetPixel(20, 15, clRed);
    EXPECT_EQ(b.Canvas()->Pixels(20, 15), clRed);
    EXPECT_EQ(b.Pixel(5, 5), clNavy);
    // Columns run from 0 to 29, so 30 is the first one outside, and reading there gives -1 instead
    // of throwing.
    EXPECT_EQ(b.Pixel(30, 0), -1);
    // Growing keeps what was drawn; the new area is white.
    b.SetWidth(50);
    EXPECT_EQ(b.Pixel(5, 5), clNavy);
    EXPECT_EQ(b.Pixel(20, 15), clRed);
    EXPECT_EQ(b.Pixel(45, 5), clWhite);
    // The brush is still navy from before the resize, so the canvas has kept its settings as well
    // as gaining the new area.
    b.Canvas()->FillRect(TRect{40, 0, 50, 5});  // the canvas draws on the resized pixels
    EXPECT_EQ(b.Pixel(45, 2), clNavy);
    EXPECT_EQ(b.Canvas()->GetDeviceCaps(HORZRES), 50);
    EXPECT_EQ(b.Canvas()->GetDeviceCaps(VERTRES), 20);
    EXPECT_EQ(b.Canvas()->ClipRect(), (TRect{0, 0, 50, 20}));
    EXPECT_THROW(b.SetSize(-1, 4), EInvalidGraphic);
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
    // An empty bitmap cannot be saved, and the exception type differs from the one for a bad size.
    EXPECT_THROW(b.SaveToFile(u"/tmp/never-written.bmp"), EInvalidGraphicOperation);
}

// The uniform tail is where a copy of the bitmap may become a fill of one colour.
TEST(Bitmap, UniformTailIsWhereEveryRowEndsInOneColour) {
    struct Case {
        const char* Name;
        int W;
        TRect Ink;  // drawn in black on a yellow bitmap W x 6 (empty: nothing)
        // First column from which all rows show one and the same colour up to the right edge;
        // equal to W when there is no such column.
        int Tail;
    };
    // Right edges are exclusive: ink from 3 to 11 last touches column 10, so the tail starts at
    // 11. Ink that reaches the last column gives the full width, meaning no tail.
    const Case Cases[] = {
        {"all yellow", 40, TRect{}, 0},
        {"ink in one row", 40, TRect{3, 2, 11, 3}, 11},
        {"ink in the first row only", 40, TRect{0, 0, 5, 1}, 5},
        {"ink to the last column in one row", 40, TRect{30, 4, 40, 5}, 40},
        {"wide, all yellow", 300, TRect{}, 0},
        {"wide, ink inside a long run", 300, TRect{100, 1, 171, 2}, 171},
        {"wide, ink in the last column", 300, TRect{299, 5, 300, 6}, 300},
        {"wide, ink in different rows", 300, TRect{10, 0, 20, 6}, 20},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap b;
        b.SetSize(C.W, 6);
        b.Canvas()->Brush()->SetColor(clYellow);
        b.Canvas()->FillRect(TRect{0, 0, C.W, 6});
        // The default rectangle has equal left and right edges, which leaves the bitmap plain
        // yellow.
        if (C.Ink.Right > C.Ink.Left) {
            b.Canvas()->Brush()->SetColor(clBlack);
            b.Canvas()->FillRect(C.Ink);
        }
        TColor Color = clNone;
        EXPECT_EQ(b.UniformTail(Color), C.Tail);
        // The colour is checked only when a tail exists. The mask limits the comparison to the
        // three colour bytes.
        if (C.Tail < C.W) EXPECT_EQ(ColorToRGB(Color) & 0xFFFFFF, ColorToRGB(clYellow) & 0xFFFFFF);
    }
    // The tail begins right of the ink that reaches furthest right in any row; ink further left in
    // another row does not move it.
    TBitmap w;
    w.SetSize(300, 4);
    // The red pixel at column 250 decides the result, 251; the one at column 70 in another row
    // lies left of it and has no effect.
    w.SetPixel(250, 0, clRed);
    w.SetPixel(70, 3, clRed);
    TColor White = clNone;
    EXPECT_EQ(w.UniformTail(White), 251);
    // Rows ending in different colours, and a bitmap with an alpha channel, have no tail.
    TBitmap b;
    b.SetSize(10, 2);
    // Row 0 now ends in white and row 1 in red, so the result is the full width of 10.
    b.SetPixel(9, 1, clRed);
    TColor Color = clNone;
    EXPECT_EQ(b.UniformTail(Color), 10);
    TBitmap a;
    // With an alpha channel the full width is returned even though nothing was drawn.
    a.SetPixelFormat(pf32bit);
    a.SetSize(10, 2);
    EXPECT_EQ(a.UniformTail(Color), 10);
}

TEST(Bitmap, SavesAndLoadsPngAndBmp) {
    TBitmap b;
    // At 17 pixels of three bytes a row takes 51 bytes, which is not a multiple of four, so the
    // BMP file needs row padding that loading has to skip.
    test::MakeWhite(b, 17, 9);
    b.Canvas()->Brush()->SetColor(RGB(10, 200, 30));
    b.Canvas()->FillRect(TRect{3, 2, 12, 7});
    // The last pixel of the last row would reveal a row or column lost on the way.
    b.SetPixel(16, 8, clPurple);
    const std::string dir = test::OutputDir();
    for (const char* name : {"/graphics_roundtrip.png", "/graphics_roundtrip.bmp"}) {
        const String path = Utf8ToString(dir + name);
        b.SaveToFile(path);
        std::ifstream in(StringToUtf8(path), std::ios::binary);
        char magic[2] = {};
        in.read(magic, 2);
        // The file name's extension picks the format. A PNG file starts with byte 0x89 and a BMP
        // file with the letter B.
        EXPECT_EQ(magic[0], std::string(name).ends_with(".png") ? '\x89' : 'B') << name;
        TBitmap back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.Width(), 17);
        EXPECT_EQ(back.Height(), 9);
        EXPECT_EQ(back.ScanPixels(), b.ScanPixels()) << name;
        EXPECT_EQ(back.PixelFormat(), pf24bit);
    }
    // Streams choose the format explicitly.
    TMemoryStream m;
    b.SaveToStream(&m, bffPNG);
    // Saving leaves the position at the end, and loading reads from the current position.
    // LoadFromStream is told no format, so it has to recognise PNG from the data.
    m.SetPosition(0);
    TBitmap fromStream;
    fromStream.LoadFromStream(&m);
    EXPECT_EQ(fromStream.Pixel(16, 8), clPurple);
}

TEST(Bitmap, BadInputRaisesClearErrorsAndKeepsThePicture) {
    TBitmap b;
    test::MakeWhite(b, 4, 4);
    TMemoryStream junk;
    junk.WriteBuffer("not a picture at all", 20);
    junk.SetPosition(0);
    try {
        b.LoadFromStream(&junk);
        // Reached only if the load did not throw; the message is checked in the handler.
        FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(StringToUtf8(e.Message()), "Bitmap image is not valid");
    }
    // The failed load must leave the old 4 by 4 picture in place; its pixels are checked after the
    // other failures.
    EXPECT_EQ(b.Width(), 4);
    TMemoryStream empty;
    EXPECT_THROW(b.LoadFromStream(&empty), EInvalidGraphic);
    // A file that cannot be opened is reported as EFOpenError, distinct from content that is not a
    // picture.
    EXPECT_THROW(b.LoadFromFile(u"/nonexistent/dir/picture.bmp"), EFOpenError);
    EXPECT_EQ(b.Pixel(1, 1), clWhite);
}

TEST(Bitmap, AssignTransparencyAndPixelFormat) {
    TBitmap a;
    test::MakeWhite(a, 6, 6);
    a.Canvas()->Brush()->SetColor(clLime);
    a.Canvas()->FillRect(TRect{0, 0, 6, 3});
    a.SetPixel(0, 5, clFuchsia);  // bottom-left pixel: the automatic transparent colour
    TBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.ScanPixels(), a.ScanPixels());
    a.SetPixel(3, 3, clBlack);  // a copy, not shared
    EXPECT_EQ(b.Pixel(3, 3), clWhite);
    EXPECT_EQ(b.TransparentColor(), clFuchsia);
    // Choosing a colour explicitly also switches the mode to fixed, so the bottom-left pixel no
    // longer decides.
    b.SetTransparentColor(clLime);
    EXPECT_EQ(b.TransparentMode(), tmFixed);
    b.SetTransparent(true);
    TBitmap target;
    test::MakeWhite(target, 10, 10);
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->FillRect(TRect{0, 0, 10, 10});
    // Drawn at (2, 2), target pixel (3, 3) shows (1, 1) of the bitmap, which is lime and skipped,
    // and (3, 6) shows (1, 4), which is white. Fuchsia at (0, 5) lands on (2, 7) and is drawn,
    // because lime is now the transparent colour.
    target.Canvas()->Draw(2, 2, &b);
    EXPECT_EQ(target.Pixel(3, 3), clRed);    // lime rows see-through
    EXPECT_EQ(target.Pixel(3, 6), clWhite);  // drawn
    EXPECT_EQ(target.Pixel(2, 7), clFuchsia);
    // Changing the pixel format keeps the picture.
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.Pixel(3, 4), clWhite);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
}

TEST(Picture, GraphicOwnershipChangeEventsAndFiles) {
    TPicture p;
    int changes = 0;
    p.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(p.Width(), 0);
    TBitmap b;
    test::MakeWhite(b, 8, 5);
    // The picture copies the bitmap, so b stays with the test and later edits go to the copy
    // through p.Bitmap().
    p.SetGraphic(&b);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(p.Width(), 8);
    EXPECT_NE(p.Graphic(), &b);  // a copy
    p.Bitmap()->SetPixel(1, 1, clRed);  // changes of the graphic reach the picture
    p.Bitmap()->SetSize(9, 5);
    // The counter rises by one over both calls above, from 1 to 2.
    EXPECT_EQ(changes, 2);
    const String path = Utf8ToString(test::OutputDir() + "/graphics_picture.png");
    p.SaveToFile(path);
    TPicture q;
    q.LoadFromFile(path);
    EXPECT_EQ(q.Width(), 9);
    EXPECT_EQ(q.Bitmap()->Pixel(1, 1), clRed);
    try {
        // An extension that is not known is rejected with a message naming it, whereas the known
        // extension below gets as far as opening the file.
        q.LoadFromFile(u"/tmp/picture.xyz");
        FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(StringToUtf8(e.Message()), "Unknown picture file extension (.xyz)");
    }
    EXPECT_THROW(q.LoadFromFile(u"/nonexistent/picture.png"), EFOpenError);
    EXPECT_EQ(q.Width(), 9);  // unchanged by failures
    TPicture r;
    r.Assign(&q);
    EXPECT_EQ(r.Bitmap()->ScanPixels(), q.Bitmap()->ScanPixels());
    TBitmap out;
    out.Assign(&r);  // a picture assigns its graphic
    EXPECT_EQ(out.Width(), 9);
    r.Assign(nullptr);
    EXPECT_EQ(r.Graphic(), nullptr);
}

TEST(ImageList, AddSplitsStripsAndMasks) {
    TImageList list(4, 4);
    EXPECT_EQ(list.Count(), 0);
    TBitmap strip;
    // The strip is 12 pixels wide and the list's images are 4, so one Add yields three images:
    // red, white and blue.
    test::MakeWhite(strip, 12, 4);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(TRect{0, 0, 4, 4});
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(TRect{8, 0, 12, 4});
    TBitmap mask;
    test::MakeWhite(mask, 12, 4);
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(TRect{0, 0, 12, 2});  // top halves shown, bottom halves see-through
    // Add and AddMasked return the index of the first new image: 0 for the first three, then 3 for
    // the next three.
    EXPECT_EQ(list.Add(&strip, &mask), 0);
    EXPECT_EQ(list.Count(), 3);
    // White pixels become see-through here, so image 4, the white middle part, has nothing left to
    // show, while images 3 and 5 are solid.
    EXPECT_EQ(list.AddMasked(&strip, clWhite), 3);
    EXPECT_EQ(list.Count(), 6);
    TBitmap t;
    test::MakeWhite(t, 10, 10);
    t.Canvas()->Brush()->SetColor(clLime);
    t.Canvas()->FillRect(TRect{0, 0, 10, 10});
    // The last argument is the image index. Image 0 covers rows 0 and 1 in red and lets lime
    // through in rows 2 and 3. Image 5 at (5, 5) is solid, so (6, 8), its bottom row, is blue.
    list.Draw(t.Canvas(), 0, 0, 0);
    list.Draw(t.Canvas(), 5, 0, 4);   // the white middle image, all see-through
    list.Draw(t.Canvas(), 5, 5, 5);
    EXPECT_EQ(t.Pixel(1, 1), clRed);
    EXPECT_EQ(t.Pixel(1, 3), clLime);
    EXPECT_EQ(t.Pixel(6, 1), clLime);
    EXPECT_EQ(t.Pixel(6, 8), clBlue);
    TBitmap one;
    list.GetBitmap(2, &one);
    EXPECT_EQ(one.Width(), 4);
    EXPECT_EQ(one.Pixel(0, 0), clBlue);
    // Row 3 is masked out in image 2, so it comes back white although the strip was blue there.
    EXPECT_EQ(one.Pixel(0, 3), clWhite);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 5);
    // Index 5 was valid before the deletion; with five images left the last one is 4.
    EXPECT_THROW(list.Delete(5), EInvalidOperation);
    EXPECT_THROW(list.GetBitmap(-1, &one), EInvalidOperation);
    list.SetWidth(8);  // a new size empties the list
    EXPECT_EQ(list.Count(), 0);
}

struct TRopCase {
    TCopyMode Rop;
    TColor Expected;  // with the source and destination colours below
};

class CopyRops : public ::testing::TestWithParam<TRopCase> {};

TEST_P(CopyRops, CopiesCombineSourceAndDestination) {
    // The two colours bring together the different pairings of set and clear bits. For red, F0 and
    // AA give 5A with XOR, A0 with AND and FA with OR.
    const TColor src = static_cast<TColor>(RGB(0xF0, 0x0F, 0xCC));
    const TColor dst = static_cast<TColor>(RGB(0xAA, 0xAA, 0x0F));
    TBitmap s, d;
    test::MakeWhite(s, 8, 8);
    s.Canvas()->Brush()->SetColor(src);
    s.Canvas()->FillRect(TRect{0, 0, 8, 8});
    test::MakeWhite(d, 8, 8);
    d.Canvas()->Brush()->SetColor(dst);
    d.Canvas()->FillRect(TRect{0, 0, 8, 8});
    // The brush changes after the destination has been filled, so teal can appear only through an
    // operation that uses the pattern.
    d.Canvas()->Brush()->SetColor(clTeal);  // the pattern of PATCOPY
    // The copy covers columns and rows 2 to 5. Pixels (1, 1) and (6, 6) lie just outside opposite
    // corners and must keep the destination colour.
    ASSERT_TRUE(BitBlt(d.Canvas(), 2, 2, 4, 4, s.Canvas(), 0, 0, GetParam().Rop));
    EXPECT_EQ(d.Pixel(3, 3), GetParam().Expected);
    EXPECT_EQ(d.Pixel(1, 1), dst);
    EXPECT_EQ(d.Pixel(6, 6), dst);
}

// These must stay equal to src and dst in the test body, since the expected values are computed
// from them.
constexpr TColor Src = static_cast<TColor>(RGB(0xF0, 0x0F, 0xCC));
constexpr TColor Dst = static_cast<TColor>(RGB(0xAA, 0xAA, 0x0F));
// Inverting a colour also sets the bits above the three colour bytes, and the mask removes them so
// that the value can equal what Pixel returns.
INSTANTIATE_TEST_SUITE_P(Rops, CopyRops,
                         ::testing::Values(TRopCase{SRCCOPY, Src}, TRopCase{SRCINVERT, (Src ^ Dst) & 0xFFFFFF},
                                           TRopCase{SRCAND, Src & Dst}, TRopCase{SRCPAINT, Src | Dst},
                                           TRopCase{DSTINVERT, ~Dst & 0xFFFFFF}, TRopCase{PATCOPY, clTeal},
                                           TRopCase{NOTSRCCOPY, ~Src & 0xFFFFFF}));

TEST(Copy, BetweenAndWithinCanvasesAndScaled) {
    TBitmap s, d;
    test::MakeWhite(s, 10, 10);
    s.SetPixel(1, 1, clRed);
    test::MakeWhite(d, 40, 40);
    // A missing source and a canvas without a target are both reported by a false result, not by
    // an exception.
    EXPECT_FALSE(d.Canvas()->BitBlt(0, 0, 5, 5, nullptr, 0, 0, SRCCOPY));
    TCanvas noTarget;
    EXPECT_FALSE(noTarget.BitBlt(0, 0, 5, 5, s.Canvas(), 0, 0, SRCCOPY));
    d.Canvas()->CopyRect(TRect{10, 10, 20, 20}, s.Canvas(), TRect{0, 0, 10, 10});
    EXPECT_EQ(d.Pixel(11, 11), clRed);
    // Doubling the size turns source pixel (1, 1) into columns and rows 22 and 23; (24, 24)
    // already belongs to source pixel (2, 2), which is white.
    d.Canvas()->StretchBlt(20, 20, 20, 20, s.Canvas(), 0, 0, 10, 10, SRCCOPY);
    EXPECT_EQ(d.Pixel(22, 22), clRed);
    EXPECT_EQ(d.Pixel(23, 23), clRed);
    EXPECT_EQ(d.Pixel(24, 24), clWhite);
    // Within one bitmap (scrolling the line bitmap): overlapping areas copy correctly.
    for (int x = 0; x < 10; ++x) s.SetPixel(x, 5, x % 2 ? clBlack : clBlue);
    // Columns 0 to 8 move one to the right over themselves. Copying left to right in place would
    // spread the blue of column 0 along the whole row.
    s.Canvas()->BitBlt(1, 5, 9, 1, s.Canvas(), 0, 5, SRCCOPY);
    for (int x = 1; x < 10; ++x) EXPECT_EQ(s.Pixel(x, 5), (x - 1) % 2 ? clBlack : clBlue) << x;
    // The destination's clip applies.
    const TRect clip{0, 0, 2, 2};
    d.Canvas()->SelectClipRect(&clip);
    // One red pixel is stretched over 10 by 10, but the clip lets through just columns and rows 0
    // and 1, so (2, 2) stays white.
    d.Canvas()->StretchBlt(0, 0, 10, 10, s.Canvas(), 1, 1, 1, 1, SRCCOPY);
    EXPECT_EQ(d.Pixel(1, 1), clRed);
    EXPECT_EQ(d.Pixel(2, 2), clWhite);
}

}  // namespace
}  // namespace kesto
