// Stamping a picture without the whole-picture canvas: the background is
// read a band of rows at a time (a JPEG straight from its file; another
// opaque picture from its decoded pixels), each band gets the watermark's
// rows blended on with the canvas's own blending, and goes to the writer.
// For an opaque background that covers the whole canvas this is exactly
// what the canvas composes, without the canvas's whole-picture copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "cli/stamp_composition.h"
#include "cli/stamp_options.h"
#include "picture/atomic_output_file.h"
#include "picture/band_writers.h"
#include "picture/image.h"
#include "picture/jpeg_band_reader.h"
#include "shared/border_inset.h"
#include "shared/canvas_settings.h"

namespace vantrel::cli {

// Widest and tallest picture the window's canvas holds inside its border.
inline constexpr int32_t kMaxCanvasPicture =
    shared::kControlSizeLimit - 2 * shared::BorderInset(shared::kCanvasBorder);

// The watermark as it shows on every picture of a batch: the object's
// current image on a canvas (the template as the window stores it), the
// frame it shows, that frame's transparent colour and the object's
// transparency. Prepared once; read by every worker at once.
class PreparedWatermark {
 public:
  // False when the canvas gives the object nothing to draw.
  bool Prepare(const canvas::CartoonObject& watermark, int32_t transparency);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The shown frame (width x height words), its transparent colour, the
  // object's transparency and whether it shows at all.
  const uint32_t* pixels() const { return pixels_; }
  uint32_t transparentColour() const { return transparentColour_; }
  int32_t alpha() const { return alpha_; }
  bool visible() const { return visible_; }

  // Blends the watermark, its top-left corner at (x, y) of a picture
  // pictureWidth wide, onto that picture's rows [top, top + rows) held in
  // band, exactly as the canvas composes its objects.
  void BlendOnto(uint32_t* band, int32_t pictureWidth, int32_t top, int32_t rows, int64_t x,
                 int64_t y) const;

 private:
  HeadlessCanvasHost host_;
  std::unique_ptr<canvas::CartoonBox> box_;
  const uint32_t* pixels_ = nullptr;  // the shown frame, owned by box_
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t alpha_ = 0;
  uint32_t transparentColour_ = picture::NoColour;
  bool visible_ = false;
};

// Where a background's rows come from, top row first.
class BackgroundRows {
 public:
  virtual ~BackgroundRows() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // The next count rows into rows (stride width words, TT 0); false on failure.
  virtual bool Read(uint32_t* rows, int32_t count) = 0;
};

// Rows of a JPEG as its band reader gives them.
class JpegRows : public BackgroundRows {
 public:
  explicit JpegRows(picture::JpegBandReader& reader) : reader_(reader) {}
  int32_t width() const override { return reader_.width(); }
  int32_t height() const override { return reader_.height(); }
  bool Read(uint32_t* rows, int32_t count) override { return reader_.ReadRows(rows, count); }

 private:
  picture::JpegBandReader& reader_;
};

// Rows of frame 0 of a decoded picture.
class DecodedRows : public BackgroundRows {
 public:
  explicit DecodedRows(const picture::CanvasImage& image) : image_(image) {}
  int32_t width() const override { return image_.width; }
  int32_t height() const override { return image_.height; }
  bool Read(uint32_t* rows, int32_t count) override;

 private:
  const picture::CanvasImage& image_;
  int32_t next_ = 0;
};

// True when frame 0 of the decoded background has no transparent colour and
// no pixel with any transparency: then it covers the canvas and nothing
// under it shows.
bool CoversOpaquely(const picture::CanvasImage& image);

// The stamped picture, composed band by band as the writer asks, top band
// first; its band buffer is kept from picture to picture.
class StreamingComposition : public picture::RowSource {
 public:
  // The whole background, however large, with the watermark placed as asked.
  void Start(BackgroundRows& background, const PreparedWatermark& watermark,
             const Placement& placement);

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  // Only the rows that follow the last ones given (top-down order).
  const uint32_t* Rows(int32_t top, int32_t bottom) override;
  // True when the background's rows could not be read (the picture is
  // damaged), as opposed to a failure of the output.
  bool backgroundFailed() const { return backgroundFailed_; }

 private:
  BackgroundRows* background_ = nullptr;
  const PreparedWatermark* watermark_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t next_ = 0;
  int64_t x_ = 0;
  int64_t y_ = 0;
  bool backgroundFailed_ = false;
  std::vector<uint32_t> band_;
};

// Writes the composed picture into an open output; false with the reason.
bool WriteComposed(picture::RowSource& picture, OutputFormat format,
                   const picture::WriteOptions& options, picture::AtomicOutputFile& out,
                   std::string* error);

}  // namespace vantrel::cli
