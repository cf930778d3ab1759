// A JPEG read from the top down a few rows at a time, so a photograph can be
// composed and written without ever holding all its pixels. The library is
// set up as the whole-picture decoder sets it up (its default settings, the
// same output colour space, the same conversion of CMYK and of unknown
// colour spaces, the same end-of-data handling and limits), so the rows are
// the very words DecodePicture gives for the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/decode.h"

namespace vantrel::picture {

struct JpegBandJob;  // the library's state; plain data only

class JpegBandReader {
 public:
  JpegBandReader();
  ~JpegBandReader();
  JpegBandReader(const JpegBandReader&) = delete;
  JpegBandReader& operator=(const JpegBandReader&) = delete;

  // Starts on bytes in memory (kept by the caller until Finish) or on a file
  // read from its current offset through fd (kept open by the caller), and
  // reads the header. False when the stream does not start as a JPEG the
  // decoder accepts, is over the frame size limit, or memory runs out. A
  // reader is reused from picture to picture: each Open ends what the
  // previous one left.
  bool OpenMemory(const uint8_t* data, size_t size);
  bool OpenFile(int fd);
  // Why the last Open or ReadRows gave false.
  DecodeFailure failure() const;

  int32_t width() const;
  int32_t height() const;
  // Most working memory the library takes for this picture once started:
  // a stream of several scans (progressive) keeps every coefficient.
  uint64_t WorkingBytesBound() const;

  // Starts decompression (ReadRows does it when not yet done). False as
  // for Open.
  bool Begin();
  // Rows read so far.
  int32_t nextRow() const;

  // The next count rows as words 0x00RRGGBB into rows (stride width words).
  // False on a library error or past the last row; the reader is then done.
  bool ReadRows(uint32_t* rows, int32_t count);

  // Releases the picture's working memory (kept: the reader's own buffers).
  void Finish();

 private:
  bool Renew();
  bool Start();
  JpegBandJob* job_ = nullptr;
};

// True when the bytes start as a JPEG stream (FF D8 FF).
bool LooksLikeJpeg(const uint8_t* data, size_t size);

}  // namespace vantrel::picture
