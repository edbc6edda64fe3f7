// The length of an MP3 from its bytes alone: skips an ID3v2 tag, then walks the MPEG audio frame
// headers (MPEG-1, 2 and 2.5, layer III) and adds up their durations. Bytes that are not a frame
// header are stepped over one at a time, so junk between frames costs nothing but time; a last
// frame cut short by the end of the file counts for nothing. It
// decodes no audio and reads no file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sk {

/// Seconds of audio in the frames found in `data`; 0 when there are none.
double mp3Seconds(const uint8_t* data, size_t size);

}  // namespace sk
