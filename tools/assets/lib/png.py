"""Rewrites an opaque RGB PNG as RGBA (alpha 255), so every picture the game loads has an alpha
channel whatever the rasteriser chose. Standard library only; the output is deterministic."""
import struct
import zlib


def _chunks(data):
    i = 8
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        yield kind, data[i + 8:i + 8 + n]
        i += 12 + n


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def _unfilter(raw, w, h, bpp):
    stride = w * bpp
    out = bytearray()
    prev = bytearray(stride)
    i = 0
    for _ in range(h):
        ft = raw[i]
        row = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ft == 1:
                row[x] = (row[x] + a) & 255
            elif ft == 2:
                row[x] = (row[x] + b) & 255
            elif ft == 3:
                row[x] = (row[x] + ((a + b) >> 1)) & 255
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return out


def ensure_rgba(path):
    with open(path, "rb") as fh:
        data = fh.read()
    chunks = list(_chunks(data))
    ihdr = chunks[0][1]
    w, h, depth, ctype, comp, filt, inter = struct.unpack(">IIBBBBB", ihdr)
    if ctype == 6:
        return
    if ctype != 2 or depth != 8 or inter != 0:
        raise ValueError("%s: unexpected PNG layout (type %d, depth %d)" % (path, ctype, depth))
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    rgb = _unfilter(raw, w, h, 3)
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        line = rgb[y * w * 3:(y + 1) * w * 3]
        rgba = bytearray(w * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
        rgba[3::4] = b"\xff" * w
        rows += rgba
    out = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    out += _chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _chunk(b"IEND", b"")
    with open(path, "wb") as fh:
        fh.write(out)
