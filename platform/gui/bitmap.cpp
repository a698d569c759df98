/*
 * Keeps a bitmap's pixels in the shared graphic impl's QImage. SetSize keeps the top-left pixels,
 * fills new area with white, and leaves an RGB32 image. Canvas creates on first use a TCanvas
 * drawing into that image, and ResetCanvas drops it so the next call makes a fresh one.
 */
#include "platform/gui/bitmap.h"

#include "platform/gui/canvas.h"
#include "platform/gui/internal/canvas_impl.h"
#include "platform/gui/internal/graphic_impl.h"

#include <algorithm>

namespace plat {

TBitmap::TBitmap() = default;

TBitmap::TBitmap(const TBitmap& other) : TGraphic(other)
{
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    TGraphic::operator=(other);
    return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height)
{
    // Negative sizes count as 0.
    width = std::max(0, width);
    height = std::max(0, height);
    QImage& image = impl_->image;
    if (image.width() == width && image.height() == height)
        return;
    // Either side being 0 leaves a null image.
    if (width == 0 || height == 0) {
        image = QImage();
        return;
    }
    // A first size gives an all-white RGB32 image.
    if (image.isNull()) {
        QImage fresh(width, height, QImage::Format_RGB32);
        fresh.fill(Qt::white);
        image = std::move(fresh);
        return;
    }
    if (image.format() != QImage::Format_RGB32) {
        // Rare: a loaded picture with another pixel format is converted as drawn.
        QImage resized(width, height, QImage::Format_RGB32);
        resized.fill(Qt::white);
        QPainter painter(&resized);
        // Source mode writes the picture's pixels as they are instead of blending them over the
        // white.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
        painter.end();
        image = std::move(resized);
        return;
    }
    // Cards are painted tall and cut to their height, so a shrink is one copy.
    if (width <= image.width() && height <= image.height()) {
        // Shrinking both sides keeps the top-left part. For example, 100x80 becomes 60x40.
        image = image.copy(0, 0, width, height);
        return;
    }
    // Reached when at least one side grows. For example, 100x50 to 120x40 copies 100 pixels of
    // each of the first 40 rows and fills the other 20 pixels of each row with white.
    const int keptWidth = std::min(width, image.width());
    const int keptHeight = std::min(height, image.height());
    const QRgb white = qRgb(255, 255, 255);
    QImage resized(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(resized.scanLine(y));
        int x = 0;
        if (y < keptHeight) {
            const auto* kept = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::copy(kept, kept + keptWidth, row);
            x = keptWidth;
        }
        std::fill(row + x, row + width, white);
    }
    image = std::move(resized);
}

void TBitmap::Assign(const TGraphic& other)
{
    // Copies the whole impl, image included; self-assignment is skipped.
    if (&other != this)
        *impl_ = other.Impl();
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(CanvasImpl::ForImage(impl_->image));
    return *canvas_;
}

void TBitmap::ResetCanvas()
{
    canvas_.reset();
}

} // namespace plat
