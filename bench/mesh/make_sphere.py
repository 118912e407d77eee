#!/usr/bin/env python3
"""Writes a textured, specular sphere as a text X file with its checker picture beside it,
for measuring a mesh viewer's frame on a mesh that covers most of the window:
    make_sphere.py DIR [SLICES STACKS]   (default 48 x 47 = 4,512 triangles)
DIR/sphere.x and DIR/sphere_checker.bmp are written."""
import math
import os
import struct
import sys


def write_checker(path, size=256, cell=32):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            light = (x // cell + y // cell) % 2
            row += bytes((80, 160, 224) if light else (96, 64, 48))  # blue, green, red
        rows.append(bytes(row))
    image = b"".join(reversed(rows))  # bottom-up
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + image)


def write_sphere(path, slices, stacks, texture):
    positions, coords, faces = [], [], []
    for i in range(stacks + 1):
        phi = math.pi * i / stacks
        for j in range(slices + 1):
            theta = 2 * math.pi * j / slices
            positions.append((math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta)))
            coords.append((4.0 * j / slices, 2.0 * i / stacks))
    for i in range(stacks):
        for j in range(slices):
            a = i * (slices + 1) + j
            b, c = a + 1, a + slices + 1
            d = c + 1
            faces += [(a, b, c), (b, d, c)]

    def vectors(items):
        return ",\n".join("  %.6f;%.6f;%.6f;" % p for p in items) + ";\n"

    def faces_text():
        return ",\n".join("  3;%d,%d,%d;" % f for f in faces) + ";\n"

    with open(path, "w") as f:
        f.write("xof 0303txt 0032\n")
        f.write("Mesh Sphere {\n %d;\n%s %d;\n%s" % (len(positions), vectors(positions), len(faces), faces_text()))
        f.write(" MeshNormals {\n %d;\n%s %d;\n%s }\n" % (len(positions), vectors(positions), len(faces), faces_text()))
        f.write(" MeshTextureCoords {\n %d;\n" % len(coords))
        f.write(",\n".join("  %.6f;%.6f;" % c for c in coords) + ";\n }\n")
        f.write(" MeshMaterialList {\n 1;\n %d;\n" % len(faces))
        f.write(",\n".join("  0" for _ in faces) + ";\n")
        f.write("  Material {\n   1.0;1.0;1.0;1.0;;\n   20.0;\n   0.6;0.6;0.6;;\n   0.0;0.0;0.0;;\n")
        f.write('   TextureFilename { "%s"; }\n  }\n }\n}\n' % texture)


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    folder = sys.argv[1]
    slices, stacks = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (48, 47)
    os.makedirs(folder, exist_ok=True)
    write_checker(os.path.join(folder, "sphere_checker.bmp"))
    write_sphere(os.path.join(folder, "sphere.x"), slices, stacks, "sphere_checker.bmp")


if __name__ == "__main__":
    main()
