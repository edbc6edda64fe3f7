"""Reads the frame headers of an MPEG audio file (no decoding) to know how long it plays."""

BITRATES = {  # (version, layer 3) -> kbps table
    1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
RATES = {1: [44100, 48000, 32000], 2: [22050, 24000, 16000], 25: [11025, 12000, 8000]}


def frames(data):
    """Yields (offset, length, sample rate, samples per frame) for every layer-3 frame."""
    i = 0
    if data[:3] == b"ID3":
        size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
        i = 10 + size
    while i + 4 <= len(data):
        h = int.from_bytes(data[i:i + 4], "big")
        if (h >> 21) & 0x7FF != 0x7FF:
            raise ValueError("lost frame sync at byte %d" % i)
        ver = {3: 1, 2: 2, 0: 25}[(h >> 19) & 3]
        if (h >> 17) & 3 != 1:
            raise ValueError("not layer III")
        br = BITRATES[1 if ver == 1 else 2][(h >> 12) & 15] * 1000
        sr = RATES[ver][(h >> 10) & 3]
        pad = (h >> 9) & 1
        spf = 1152 if ver == 1 else 576
        length = (spf // 8) * br // sr + pad
        yield i, length, sr, spf
        i += length


def info(data):
    """(seconds a plain decoder plays, seconds without the encoder's delay and padding, rate)."""
    fl = list(frames(data))
    if not fl:
        raise ValueError("no frames")
    off, length, sr, spf = fl[0]
    body = data[off:off + length]
    delay = padding = 0
    audio = fl
    if b"Info" in body or b"Xing" in body:
        audio = fl[1:]
        k = body.find(b"LAME")
        if k >= 0:
            dp = body[k + 21:k + 24]
            delay = (dp[0] << 4) | (dp[1] >> 4)
            padding = ((dp[1] & 15) << 8) | dp[2]
    n = len(audio) * spf
    return n / sr, max(0, n - delay - padding) / sr, sr
