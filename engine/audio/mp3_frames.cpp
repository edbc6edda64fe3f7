/*
 * Finds the playing time of MP3 data by walking from frame header to frame header, without
 * decoding sound. After an optional ID3 tag, each accepted header adds its samples divided by the
 * sample rate, and the walk jumps to the next frame; anything else moves it on by one byte.
 */
#include "engine/audio/mp3_frames.h"

namespace sk {

namespace {
// MPEG audio frame header tables (MPEG-1/2/2.5, layer III), enough to count frames.
int bitrateKbps(int version, int index) {
    static const int v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    return version == 3 ? v1[index] : v2[index];
}
int sampleRate(int version, int index) {
    static const int base[3] = {44100, 48000, 32000};
    if (index > 2) return 0;
    int r = base[index];
    if (version == 2) r /= 2;       // MPEG-2
    else if (version == 0) r /= 4;  // MPEG-2.5
    return r;
}
}  // namespace

double mp3Seconds(const uint8_t* d, size_t size) {
    if (!d) return 0;
    double seconds = 0;
    size_t pos = 0;
    if (size > 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3') {
        // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so frames start at
        // 267.
        size_t len = ((size_t)(d[6] & 0x7f) << 21) | ((d[7] & 0x7f) << 14) | ((d[8] & 0x7f) << 7) | (d[9] & 0x7f);
        pos = 10 + len;
    }
    while (pos < size && size - pos >= 4) {
        if (d[pos] != 0xff || (d[pos + 1] & 0xe0) != 0xe0) { ++pos; continue; }
        int version = (d[pos + 1] >> 3) & 3, layer = (d[pos + 1] >> 1) & 3;
        int br = bitrateKbps(version, d[pos + 2] >> 4), sr = sampleRate(version, (d[pos + 2] >> 2) & 3);
        int padding = (d[pos + 2] >> 1) & 1;
        // Also keeps a zero sample rate out of the divisions below.
        if (version == 1 || layer != 1 || br == 0 || sr == 0) { ++pos; continue; }
        int samples = version == 3 ? 1152 : 576;
        // For MPEG-1 at 128 kbps and 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, plus padding.
        size_t frameLen = (size_t)(samples / 8 * br * 1000 / sr) + padding;
        if (frameLen < 4) { ++pos; continue; }
        if (frameLen > size - pos) break;  // a frame cut short by the end of the file holds no audio
        seconds += (double)samples / sr;
        pos += frameLen;
    }
    return seconds;
}

}  // namespace sk
