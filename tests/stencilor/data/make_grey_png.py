# Writes greyNtrns.png for N = 2, 4 and 8: one row of four grey pixels, black, white, mid-grey and black,
# whose white is marked transparent by a tRNS chunk. Run: python3 make_grey_png.py
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
for depth, row in ((2, bytes([0b00111000])), (4, bytes([0x0F, 0x80])), (8, bytes([0, 255, 128, 0]))):
    white = (1 << depth) - 1
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 1, depth, 0, 0, 0, 0))
    png += chunk(b'tRNS', struct.pack('>H', white)) + chunk(b'IDAT', zlib.compress(b'\0' + row)) + chunk(b'IEND', b'')
    open('grey%dtrns.png' % depth, 'wb').write(png)
