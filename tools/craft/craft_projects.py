#!/usr/bin/env python3
"""Writes hostile projects and models for measuring what opening them costs.

    craft_projects.py BASE.qmap OUTDIR

BASE is any small project (its project.ini, source.bin and model.bin are reused). The files
are small, but claim or hold far more: measure each with
    /usr/bin/time -v quillmap --batch OUTDIR/NAME.qmap
"""
import os
import struct
import sys
import zipfile
import zlib

MIB = 1 << 20


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_header(w, h, depth, colour_type):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0))


def write_stored_png(out, w, h, depth, channels):
    """A real w x h picture (a gradient) whose pixel data is deflated in stored blocks."""
    colour_type = {3: 2, 4: 6}[channels]
    out.write(png_header(w, h, depth, colour_type))
    stored = zlib.compressobj(0)
    row_bytes = w * channels * depth // 8
    pending = b""
    for y in range(h):
        row = b"\x00" + bytes((y + x) & 0xFF for x in range(256)) * (row_bytes // 256) + b"\x00" * (row_bytes % 256)
        pending += stored.compress(row)
        if len(pending) >= 8 * MIB:
            out.write(chunk(b"IDAT", pending))
            pending = b""
    pending += stored.flush()
    out.write(chunk(b"IDAT", pending))
    out.write(chunk(b"IEND", b""))


def base_entries(path):
    with zipfile.ZipFile(path) as z:
        return {name: z.read(name) for name in ("project.ini", "source.bin", "model.bin")}


def project(path, base, ini_extra=b"", images=(), model=None):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("project.ini", base["project.ini"] + ini_extra)
        z.writestr("source.bin", base["source.bin"])
        z.writestr("model.bin", model if model is not None else base["model.bin"])
        for name, write in images:
            with z.open(name, "w", force_zip64=True) as out:
                write(out)


def snapshot_with_uvs(base_model, values):
    """The base model.bin with the u of its vertices set from `values` in turn."""
    data = bytearray(base_model)
    nv = struct.unpack_from("<i", data, 8)[0]
    for i in range(nv):
        struct.pack_into("<f", data, 36 + 20 * i + 12, values[i % len(values)])
    return bytes(data)


def snapshot_with_positions(base_model, value):
    data = bytearray(base_model)
    nv = struct.unpack_from("<i", data, 8)[0]
    for i in range(0, nv, 3):
        struct.pack_into("<f", data, 36 + 20 * i, value)
    return bytes(data)


def nan_3ds(path):
    """A one-triangle .3ds whose points are NaN."""
    nan = struct.pack("<f", float("nan"))
    points = struct.pack("<H", 3) + nan * 9
    faces = struct.pack("<H", 1) + struct.pack("<HHHH", 0, 1, 2, 0)
    def ck(cid, body):
        return struct.pack("<HI", cid, 6 + len(body)) + body
    mesh = ck(0x4100, ck(0x4110, points) + ck(0x4120, faces))
    obj = ck(0x4000, b"nan\x00" + mesh)
    with open(path, "wb") as f:
        f.write(ck(0x4D4D, ck(0x3D3D, obj)))


def main():
    base_path, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    base = base_entries(base_path)
    at = lambda name: os.path.join(outdir, name)

    def zeros_texture(out):
        out.write(png_header(8192, 8192, 8, 2))
        block = b"\x00" * MIB
        for _ in range(1024):
            out.write(block)

    project(at("texture_zeros.qmap"), base, images=[("texture.png", zeros_texture)])
    stored = lambda side, depth, channels: (lambda out: write_stored_png(out, side, side, depth, channels))
    images = b"StencilFile=stencil.png\nPatternFile=pattern.png\n"
    project(at("stencil_pattern_8192.qmap"), base, images,
            [("stencil.png", stored(8192, 16, 4)), ("pattern.png", stored(8192, 16, 4))])
    project(at("stencil_pattern_4096_16bit.qmap"), base, images,
            [("stencil.png", stored(4096, 16, 4)), ("pattern.png", stored(4096, 16, 4))])
    project(at("texture_8192_stored.qmap"), base, images=[("texture.png", stored(8192, 8, 3))])
    project(at("uv_far.qmap"), base, model=snapshot_with_uvs(base["model.bin"], [1e3, 1e9, 1e20, 1e38, -1e38, 0.5]))
    project(at("uv_nonfinite.qmap"), base, model=snapshot_with_uvs(base["model.bin"], [float("inf"), float("nan"), 0.5]))
    project(at("position_nan.qmap"), base, model=snapshot_with_positions(base["model.bin"], float("nan")))
    nan_3ds(at("nan.3ds"))


if __name__ == "__main__":
    main()
