// Raster pictures: TGraphic, TBitmap, TPicture, TImageList, and the library's own bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"

namespace kesto {

KESTO_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
KESTO_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

namespace gfxmsg {
inline constexpr const char16_t* InvalidBitmap = u"Bitmap image is not valid";
inline constexpr const char16_t* UnknownExtension = u"Unknown picture file extension (.%s)";
inline constexpr const char16_t* InvalidImageSize = u"Invalid image size";
inline constexpr const char16_t* ImageIndexError = u"Invalid ImageList Index";
inline constexpr const char16_t* ImageWriteFailed = u"Cannot write image to %s";
}  // namespace gfxmsg

class TGraphic : public TPersistent {
public:
    TNotifyEvent OnChange;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t Value) = 0;
    virtual void SetHeight(int32_t Value) = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    virtual bool Transparent() const { return fTransparent; }
    virtual void SetTransparent(bool Value);

    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    // Files: missing or unreadable ones raise EFOpenError, bad contents EInvalidGraphic.
    virtual void LoadFromFile(const String& FileName);
    virtual void SaveToFile(const String& FileName);

    // Draws into Rect of Canvas (scaled when sizes differ).
    virtual void Draw(TCanvas* Canvas, const TRect& Rect) = 0;

protected:
    virtual void Changed();
    bool fTransparent = false;
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };
enum TBitmapFileFormat : uint8_t { bffBMP, bffPNG };

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    int32_t Width() const override;
    int32_t Height() const override;
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    // Keeps the pixels that stay inside; new areas are white. Negative sizes raise
    // EInvalidGraphic "Invalid image size".
    void SetSize(int32_t Width, int32_t Height);

    TCanvas* Canvas();
    TPixelFormat PixelFormat() const { return fPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);  // pf32bit keeps an alpha channel

    TColor Pixel(int32_t X, int32_t Y) const;  // -1 outside
    void SetPixel(int32_t X, int32_t Y, TColor Color);

    // Transparent drawing takes TransparentColor as see-through: with tmAuto the colour of
    // the bottom-left pixel, with tmFixed the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return fTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);

    // Reads BMP or PNG (by content); writes PNG when the file name ends in ".png",
    // else BMP, or as asked.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream, TBitmapFileFormat Format);
    void SaveToFile(const String& FileName) override;

    void Assign(TPersistent* Source) override;
    void Draw(TCanvas* Canvas, const TRect& Rect) override;

    // Copy of the pixels as 0xAARRGGBB, row by row (for checks and conversions).
    std::vector<uint32_t> ScanPixels() const;
    // The first column from which every pixel up to the right edge, in every row, has one
    // opaque colour (given in Color): painting that part as a fill gives the same pixels as
    // copying it. Width() when the last column is not of one colour or the bitmap keeps an
    // alpha channel.
    int32_t UniformTail(TColor& Color) const;

    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

private:
    std::unique_ptr<Impl> fImpl;
    std::unique_ptr<TCanvas> fCanvas;
    TPixelFormat fPixelFormat = pfDevice;
    TTransparentMode fTransparentMode = tmAuto;
    TColor fTransparentColor = clDefault;
};

// A picture of any graphic kind; owns its graphic.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;

    TNotifyEvent OnChange;

    TGraphic* Graphic() const { return fGraphic.get(); }
    void SetGraphic(TGraphic* Value);  // copies Value (null empties the picture)
    // The graphic as a bitmap, replacing another kind by a bitmap copy of it.
    TBitmap* Bitmap();
    int32_t Width() const { return fGraphic ? fGraphic->Width() : 0; }
    int32_t Height() const { return fGraphic ? fGraphic->Height() : 0; }

    // By extension: .bmp, .dib and .png. Others raise EInvalidGraphic "Unknown picture
    // file extension (.xyz)".
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName);

    void Assign(TPersistent* Source) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Changed();
    void Hook();
    std::unique_ptr<TGraphic> fGraphic;
};

enum TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };

// Images of one size with masks; a wider bitmap adds one image per Width pixels.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner = nullptr);
    TImageList(int32_t Width, int32_t Height);
    ~TImageList() override;

    TNotifyEvent OnChange;

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    void SetWidth(int32_t Value);   // clears the list when the size changes
    void SetHeight(int32_t Value);
    int32_t Count() const;

    // Mask: black where the image shows, white where it is see-through; null shows all.
    // Returns the index of the first image added.
    int32_t Add(TBitmap* Image, TBitmap* Mask);
    // Pixels of MaskColor become see-through.
    int32_t AddMasked(TBitmap* Image, TColor MaskColor);
    void Delete(int32_t Index);
    void Clear();
    // Draws image Index with its mask at (X, Y); Enabled false draws it greyed.
    void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled = true);
    void GetBitmap(int32_t Index, TBitmap* Image);

    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

private:
    void CheckIndex(int32_t Index) const;
    std::unique_ptr<Impl> fImpl;
    int32_t fWidth = 16;
    int32_t fHeight = 16;
};

// The library's bitmap resources, drawn by us: "KG_BOOKMARKICONS1" is a 100 x 10 strip
// of ten bookmark icons, icon i showing digit i in black on a yellow disc with a black
// rim, on white. Raises EInvalidArgument for an unknown name.
void LoadBitmapResource(TBitmap* Bitmap, StringView Name);

}  // namespace kesto
