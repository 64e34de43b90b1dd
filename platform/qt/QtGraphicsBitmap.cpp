/*
 * Keeps bitmaps, pictures and image lists in QImages, and loads, saves and draws them. A bitmap
 * holds its pixels at 32 bits whatever its pixel format says, and the format decides the depth
 * when saving. The bitmap's canvas paints straight on that image, so code that replaces or reads
 * the image as a whole flushes the canvas first. A picture owns a private copy of its bitmap and
 * passes that bitmap's changes on to its own OnChange. An image list cuts bitmaps into equal cells
 * with transparency already worked into their alpha.
 */
#include <cstring>

#include <QBuffer>
#include <QByteArray>

#include "platform/qt/QtGraphicsCanvas.h"
#include "platform/qt/QtGraphicsInterop.h"

namespace kesto {

namespace {

// Both formats take four bytes a pixel, and SetSize counts on that when it copies rows.
QImage::Format StorageFormat(TPixelFormat F) {
    return F == pf32bit ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

bool EndsWithNoCase(const String& S, StringView Suffix) {
    // The length is tested first, as the subtraction would wrap round for a name shorter than the
    // suffix.
    return S.size() >= Suffix.size() && SameText(StringView(S).substr(S.size() - Suffix.size()), Suffix);
}

String Extension(const String& FileName) {
    const size_t slash = FileName.find_last_of(u"/\\");
    const size_t dot = FileName.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "a.b/file" has no extension, while
    // "a/pic.old.png" gives "png".
    if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
    return FileName.substr(dot + 1);
}

// Takes all from the current position to the end, so an image must be the last thing in its
// stream. Nothing left gives an empty array, which LoadFromStream reports as an invalid bitmap.
QByteArray ReadRest(TStream* Stream) {
    const int64_t n = Stream->Size() - Stream->Position();
    if (n <= 0) return QByteArray();
    if (n > INT32_MAX) throw EInvalidGraphic(gfxmsg::InvalidBitmap);
    QByteArray data(static_cast<qsizetype>(n), Qt::Uninitialized);
    Stream->ReadBuffer(data.data(), n);
    return data;
}

}  // namespace

// ---- TGraphic ----

void TGraphic::SetTransparent(bool Value) {
    if (Value == fTransparent) return;
    fTransparent = Value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s);
}

void TGraphic::SaveToFile(const String& FileName) {
    TFileStream s(FileName, fmCreate);
    SaveToStream(&s);
}

// ---- TBitmap ----

struct TBitmap::Impl {
    QImage Image;
};

TBitmap::TBitmap() : fImpl(std::make_unique<Impl>()) {}

TBitmap::~TBitmap() {
    fCanvas.reset();  // its painter works on our image
}

int32_t TBitmap::Width() const { return fImpl->Image.width(); }
int32_t TBitmap::Height() const { return fImpl->Image.height(); }
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int32_t Value) { SetSize(Width(), Value); }

// Keeps the top left part common to both sizes and fills new area with white. If either side is 0
// the image is dropped, and Width and Height both read 0 afterwards.
void TBitmap::SetSize(int32_t NewWidth, int32_t NewHeight) {
    if (NewWidth < 0 || NewHeight < 0) throw EInvalidGraphic(gfxmsg::InvalidImageSize);
    if (NewWidth == Width() && NewHeight == Height()) return;
    if (fCanvas) fCanvas->Flush();
    QImage& img = fImpl->Image;
    if (NewWidth == 0 || NewHeight == 0) {
        img = QImage();
    } else {
        QImage next(NewWidth, NewHeight, StorageFormat(fPixelFormat));
        // Thrown before the old image is touched, so the bitmap is unchanged when memory runs out.
        if (next.isNull()) throw EOutOfResources(u"Out of system resources");
        next.fill(Qt::white);
        if (!img.isNull()) {
            // From 100 x 50 to 60 x 80 this copies 50 rows of 60 pixels, 240 bytes each; the 30
            // rows below stay white.
            const int w = std::min(img.width(), NewWidth), h = std::min(img.height(), NewHeight);
            const int bpl = w * 4;
            for (int y = 0; y < h; ++y) memcpy(next.scanLine(y), img.constScanLine(y), static_cast<size_t>(bpl));
        }
        img = std::move(next);
    }
    Changed();
}

TCanvas* TBitmap::Canvas() {
    if (!fCanvas) {
        fCanvas = std::make_unique<TCanvas>();
        // The canvas gets the address of the Image member. That address holds for the bitmap's
        // whole life, since the other methods assign new contents to the same member.
        TCanvasAccess::AttachBitmap(fCanvas.get(), &fImpl->Image);
    }
    return fCanvas.get();
}

// An empty bitmap just notes the format, and SetSize uses it when the image is made.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == fPixelFormat) return;
    if (fCanvas) fCanvas->Flush();
    fPixelFormat = Value;
    if (!fImpl->Image.isNull()) fImpl->Image = fImpl->Image.convertToFormat(StorageFormat(Value));
    Changed();
}

TColor TBitmap::Pixel(int32_t X, int32_t Y) const {
    const QImage& img = fImpl->Image;
    // Outside the image the answer is -1, which TransparentColor below relies on.
    if (X < 0 || Y < 0 || X >= img.width() || Y >= img.height()) return -1;
    return qt::FromQColor(QColor::fromRgb(img.pixel(X, Y)));
}

void TBitmap::SetPixel(int32_t X, int32_t Y, TColor Color) {
    QImage& img = fImpl->Image;
    if (X < 0 || Y < 0 || X >= img.width() || Y >= img.height()) return;
    if (fCanvas) fCanvas->Flush();
    img.setPixel(X, Y, qt::ToQColor(Color).rgb());
}

// Unless a colour is fixed, the bottom left pixel decides. For an empty bitmap Height() - 1 is -1,
// Pixel answers -1 and the result is white.
TColor TBitmap::TransparentColor() const {
    if (fTransparentMode == tmFixed && fTransparentColor != clDefault) return fTransparentColor;
    const TColor c = Pixel(0, Height() - 1);
    return c < 0 ? clWhite : c;
}

void TBitmap::SetTransparentColor(TColor Value) {
    fTransparentColor = Value;
    // Setting clDefault returns to the automatic choice; any other colour fixes it.
    fTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == fTransparentMode) return;
    fTransparentMode = Value;
    Changed();
}

void TBitmap::LoadFromStream(TStream* Stream) {
    const QByteArray data = ReadRest(Stream);
    QImage loaded;
    // Qt recognises the file type from the data, not from a name. The bitmap's own fields are
    // changed only after this line, so bad data leaves the old image in place.
    if (data.isEmpty() || !loaded.loadFromData(data)) throw EInvalidGraphic(gfxmsg::InvalidBitmap);
    TPixelFormat format = pf24bit;
    // Alpha is tested first, so a palette image with transparent entries becomes pf32bit rather
    // than pf8bit and keeps its transparency.
    if (loaded.hasAlphaChannel())
        format = pf32bit;
    else if (loaded.format() == QImage::Format_Mono || loaded.format() == QImage::Format_MonoLSB)
        format = pf1bit;
    else if (loaded.format() == QImage::Format_Indexed8)
        format = pf8bit;
    if (fCanvas) fCanvas->Flush();
    fPixelFormat = format;
    fImpl->Image = loaded.convertToFormat(StorageFormat(format));
    Changed();
}

void TBitmap::SaveToStream(TStream* Stream) { SaveToStream(Stream, bffBMP); }

void TBitmap::SaveToStream(TStream* Stream, TBitmapFileFormat Format) {
    if (fCanvas) fCanvas->Flush();
    // A cheap shared copy: the conversions below change this one and leave the bitmap's own image
    // at 32 bits.
    QImage out = fImpl->Image;
    if (out.isNull()) throw EInvalidGraphicOperation(gfxmsg::InvalidImageSize);
    switch (fPixelFormat) {
        case pf1bit: out = out.convertToFormat(QImage::Format_Mono); break;
        // Four-bit images are written with eight bits a pixel.
        case pf4bit:
        case pf8bit: out = out.convertToFormat(QImage::Format_Indexed8); break;
        case pf32bit: out = out.convertToFormat(QImage::Format_ARGB32); break;
        default: out = out.convertToFormat(QImage::Format_RGB888); break;
    }
    // The image is encoded in memory first, so a failed encoding throws before a single byte
    // reaches the stream.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, Format == bffPNG ? "PNG" : "BMP"))
        throw EInvalidGraphicOperation(FormatMsg(gfxmsg::ImageWriteFailed, {Format == bffPNG ? u"PNG" : u"BMP"}));
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::SaveToFile(const String& FileName) {
    // Checked before the file is created, so that saving an empty bitmap doesn't wipe an existing
    // file.
    if (fImpl->Image.isNull()) throw EInvalidGraphicOperation(gfxmsg::InvalidImageSize);
    TFileStream s(FileName, fmCreate);
    SaveToStream(&s, EndsWithNoCase(FileName, u".png") ? bffPNG : bffBMP);
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        SetSize(0, 0);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this) return;
        // Both canvases are flushed: the source's so that its last drawing is copied, ours because
        // its image is about to be replaced.
        if (b->fCanvas) b->fCanvas->Flush();
        if (fCanvas) fCanvas->Flush();
        // A deep copy, so that painting on one bitmap can't touch pixels shared with the other.
        fImpl->Image = b->fImpl->Image.copy();
        fPixelFormat = b->fPixelFormat;
        fTransparent = b->fTransparent;
        fTransparentMode = b->fTransparentMode;
        fTransparentColor = b->fTransparentColor;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// An opaque bitmap is stretched with the target's copy mode. A transparent one takes the second
// path, which blends a copy with the key colour cleared and doesn't use the copy mode.
void TBitmap::Draw(TCanvas* Target, const TRect& Rect) {
    if (Empty() || !Target) return;
    if (!fTransparent) {
        Target->StretchBlt(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Canvas(), 0, 0, Width(), Height(),
                           Target->CopyMode());
        return;
    }
    QPainter* p = qt::CanvasPainter(Target);
    if (!p) return;
    if (fCanvas) fCanvas->Flush();
    QImage img = fImpl->Image.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is masked off here and in the loop, so only red, green and blue are compared.
    // The match is exact: a shade one step off stays visible.
    const QRgb key = qt::ToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), img);
}

std::vector<uint32_t> TBitmap::ScanPixels() const {
    std::vector<uint32_t> out;
    const QImage& img = fImpl->Image;
    // Widened before multiplying, so the product isn't computed in int. Pixels follow row by row
    // from the top: (x, y) is at y * width + x.
    out.reserve(static_cast<size_t>(img.width()) * img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.push_back(img.pixel(x, y));
    return out;
}

// Finds the first column from which all rows, through to the right edge, have the colour of the
// top right pixel. Returns the width when there is no such tail, when the image is empty or when
// it isn't RGB32; Color is set only when a tail is found.
int32_t TBitmap::UniformTail(TColor& Color) const {
    const QImage& img = fImpl->Image;
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0 || img.format() != QImage::Format_RGB32) return w;
    // RGB32 keeps 0xFF in the unused byte; colours alone are compared all the same.
    const auto same = [](QRgb a, QRgb b) { return ((a ^ b) & 0xFFFFFFu) == 0; };
    const QRgb tail = img.pixel(w - 1, 0) | 0xFF000000u;
    // Blocks are first compared whole against a row of the tail colour: most of a line's
    // pixels are its background.
    constexpr int kBlock = 64;
    const std::vector<QRgb> ref(kBlock, tail);
    int left = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // Walks left from the edge. With width 200 and a tail from column 70, x steps 200, 136,
        // 72; the next block reaches into other colours, and single steps end at 70. In the next
        // row left is 70, so a longer tail there isn't followed further.
        int x = w;
        while (x - kBlock >= left && std::memcmp(row + x - kBlock, ref.data(), sizeof(QRgb) * kBlock) == 0) x -= kBlock;
        while (x > left && same(row[x - 1], tail)) --x;
        // One row without the tail colour at its end settles the matter, and the remaining rows
        // are skipped.
        if (x == w) return w;
        left = x;
    }
    Color = qt::FromQColor(QColor::fromRgb(tail));
    return left;
}

// ---- TPicture ----

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Takes over the graphic's OnChange. It must follow every replacement of fGraphic, or changes to
// the new bitmap would no longer reach the picture's OnChange.
void TPicture::Hook() {
    if (fGraphic) fGraphic->OnChange = [this](TObject*) { Changed(); };
}

// Copies Value, which stays the caller's. The copy is complete before fGraphic is replaced, so an
// error keeps the old graphic, and it is hooked only afterwards, so OnChange runs once.
void TPicture::SetGraphic(TGraphic* Value) {
    if (Value == fGraphic.get()) return;
    std::unique_ptr<TGraphic> copy;
    if (Value) {
        auto* b = dynamic_cast<TBitmap*>(Value);
        if (!b) throw EConvertError(FormatMsg(rtlmsg::AssignError, {Value->ClassName(), u"TPicture"}));
        auto nb = std::make_unique<TBitmap>();
        nb->Assign(b);
        copy = std::move(nb);
    }
    fGraphic = std::move(copy);
    Hook();
    Changed();
}

// With no bitmap present it makes an empty one and raises OnChange, so even a call meant for
// reading can notify. The result stays owned by the picture and ends when the graphic is replaced.
TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(fGraphic.get())) return b;
    fGraphic = std::make_unique<TBitmap>();
    Hook();
    Changed();
    return static_cast<TBitmap*>(fGraphic.get());
}

void TPicture::LoadFromFile(const String& FileName) {
    const String ext = Extension(FileName);
    // The extension only decides whether the file is accepted; its contents decide how it is
    // decoded.
    if (!SameText(ext, u"bmp") && !SameText(ext, u"dib") && !SameText(ext, u"png"))
        throw EInvalidGraphic(FormatMsg(gfxmsg::UnknownExtension, {ext}));
    auto b = std::make_unique<TBitmap>();
    b->LoadFromFile(FileName);  // the current graphic stays when this fails
    fGraphic = std::move(b);
    Hook();
    Changed();
}

void TPicture::SaveToFile(const String& FileName) {
    // Without a graphic nothing happens and no file is created.
    if (fGraphic) fGraphic->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        // A picture without a graphic passes null on, which clears this one.
        if (p != this) SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
    if (auto* g = dynamic_cast<TGraphic*>(Dest); g && fGraphic) {
        g->Assign(fGraphic.get());
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---- TImageList ----

struct TImageList::Impl {
    std::vector<QImage> Images;  // ARGB32, Width x Height each, alpha from the mask
};

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner), fImpl(std::make_unique<Impl>()) {}

TImageList::TImageList(int32_t Width, int32_t Height) : TImageList(nullptr) {
    if (Width <= 0 || Height <= 0) throw EInvalidOperation(gfxmsg::InvalidImageSize);
    fWidth = Width;
    fHeight = Height;
}

TImageList::~TImageList() = default;

int32_t TImageList::Count() const { return static_cast<int32_t>(fImpl->Images.size()); }

void TImageList::SetWidth(int32_t Value) {
    if (Value <= 0) throw EInvalidOperation(gfxmsg::InvalidImageSize);
    if (Value == fWidth) return;
    fWidth = Value;
    // The stored cells have the old size, so they are dropped; setting the same width keeps them.
    Clear();
}

void TImageList::SetHeight(int32_t Value) {
    if (Value <= 0) throw EInvalidOperation(gfxmsg::InvalidImageSize);
    if (Value == fHeight) return;
    fHeight = Value;
    Clear();
}

void TImageList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count()) throw EInvalidOperation(gfxmsg::ImageIndexError);
}

namespace {
// Cuts Src from left to right into cells of W x H and returns the index of the first. A source 50
// wide with W 16 gives 3 cells and drops the last 2 columns; one 10 wide still gives one cell,
// with columns 10 to 15 transparent. Rows past H are dropped.
template <typename SeeThrough>
int32_t AddCells(std::vector<QImage>& Images, const QImage& Src, int32_t W, int32_t H, SeeThrough Transparent) {
    const int32_t first = static_cast<int32_t>(Images.size());
    const int n = std::max(1, Src.width() / W);
    for (int k = 0; k < n; ++k) {
        QImage cell(W, H, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        for (int y = 0; y < H && y < Src.height(); ++y)
            for (int x = 0; x < W && k * W + x < Src.width(); ++x) {
                const int sx = k * W + x;
                const QRgb c = Src.pixel(sx, y);
                // A pixel is either fully clear or fully opaque; alpha in the source isn't carried
                // over.
                cell.setPixel(x, y, Transparent(sx, y, c) ? 0u : (c | 0xFF000000u));
            }
        Images.push_back(std::move(cell));
    }
    return first;
}
}  // namespace

int32_t TImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->Empty()) throw EInvalidOperation(gfxmsg::InvalidImageSize);
    const QImage src = qt::BitmapImage(Image);
    const QImage mask = Mask && !Mask->Empty() ? qt::BitmapImage(Mask) : QImage();
    const int32_t first = AddCells(fImpl->Images, src, fWidth, fHeight, [&](int x, int y, QRgb) {
        // Any mask pixel that isn't black makes the image transparent there. Without a mask, or
        // beyond its edges, the image stays opaque.
        return !mask.isNull() && x < mask.width() && y < mask.height() && (mask.pixel(x, y) & 0xFFFFFF) != 0;
    });
    if (OnChange) OnChange(this);
    return first;
}

int32_t TImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->Empty()) throw EInvalidOperation(gfxmsg::InvalidImageSize);
    const QImage src = qt::BitmapImage(Image);
    // With clDefault the bitmap's own transparent colour is used, normally its bottom left pixel.
    const QRgb key = qt::ToQColor(MaskColor == clDefault ? Image->TransparentColor() : MaskColor).rgb() & 0xFFFFFF;
    const int32_t first =
        AddCells(fImpl->Images, src, fWidth, fHeight, [&](int, int, QRgb c) { return (c & 0xFFFFFF) == key; });
    if (OnChange) OnChange(this);
    return first;
}

void TImageList::Delete(int32_t Index) {
    CheckIndex(Index);
    // Images behind this one move down by one, so indices kept elsewhere shift.
    fImpl->Images.erase(fImpl->Images.begin() + Index);
    if (OnChange) OnChange(this);
}

void TImageList::Clear() {
    fImpl->Images.clear();
    if (OnChange) OnChange(this);
}

void TImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled) {
    CheckIndex(Index);
    QPainter* p = qt::CanvasPainter(Canvas);
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage& img = fImpl->Images[static_cast<size_t>(Index)];
    if (Enabled) {
        p->drawImage(QPoint(X, Y), img);
        return;
    }
    // The first write to a row detaches this copy, so the image in the list keeps its colours.
    QImage grey = img;
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            // Disabled images are grey at half strength: opaque pure red becomes grey 87 with
            // alpha 127. Clear pixels stay clear.
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
        }
    }
    p->drawImage(QPoint(X, Y), grey);
}

void TImageList::GetBitmap(int32_t Index, TBitmap* Image) {
    CheckIndex(Index);
    if (!Image) return;
    Image->SetSize(fWidth, fHeight);
    TCanvas* c = Image->Canvas();
    // The white ground is painted first because Draw blends, and old contents would show through
    // the transparent pixels.
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, 0, fWidth, fHeight});
    Draw(c, 0, 0, Index);
}

// ---- interop ----

namespace qt {

// Flushes pending drawing and returns the bitmap's live image, not a copy. The reference follows
// later changes and is good only as long as the bitmap.
const QImage& BitmapImage(TBitmap* Bitmap) {
    if (TCanvas* c = Bitmap->Empty() ? nullptr : Bitmap->Canvas()) c->Flush();
    return Bitmap->GetImpl()->Image;
}

void SetBitmapImage(TBitmap* Bitmap, const QImage& Image) {
    Bitmap->Canvas()->Flush();
    const bool alpha = Image.hasAlphaChannel();
    // The format is set before the pixels, so that the stored image and the pixel format agree
    // when OnChange is called below.
    Bitmap->SetPixelFormat(alpha ? pf32bit : pf24bit);
    Bitmap->GetImpl()->Image = Image.convertToFormat(StorageFormat(alpha ? pf32bit : pf24bit));
    if (Bitmap->OnChange) Bitmap->OnChange(Bitmap);
}

QPixmap ImageListPixmap(TImageList* List, int32_t Index) {
    // A bad index gives a null pixmap here, where the list's own methods throw.
    if (Index < 0 || Index >= List->Count()) return QPixmap();
    return QPixmap::fromImage(List->GetImpl()->Images[static_cast<size_t>(Index)]);
}

}  // namespace qt

}  // namespace kesto
