"""A small baseline JPEG writer (8-bit YCbCr, no subsampling), enough for the showcase's build to
make its JPEG art without an image library. The Huffman tables are flat (every AC symbol 8 bits,
every DC category 4 bits): larger files than optimised tables give, and simple enough to read."""
import math
import struct

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60,
          61, 54, 47, 55, 62, 63]
LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
        51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121,
        120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99,
          99, 99, 99, 99] + [99] * 32
# The symbols of the flat tables: DC categories 0..11; AC end-of-block, sixteen zeros, and every
# run 0..15 with size 1..10.
DC_SYMBOLS = list(range(12))
AC_SYMBOLS = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) for x in range(8)]
       for u in range(8)]


def scaled(table, quality):
    factor = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, int((q * factor + 50) / 100))) for q in table]


def flat_codes(symbols, length):
    """Codes of one length counted up from 0 (never all ones, as the format asks)."""
    return {symbol: (index, length) for index, symbol in enumerate(symbols)}


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def write(self, value, length):
        self.value = (self.value << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            byte = (self.value >> (self.count - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # byte stuffing
            self.count -= 8
        self.value &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


def category(value):
    value = abs(value)
    size = 0
    while value:
        size += 1
        value >>= 1
    return size


def amplitude_bits(value, size):
    return value if value >= 0 else value + (1 << size) - 1


def dct(block):
    """The 2-D DCT of 64 level-shifted samples, row by row then column by column."""
    rows = [[sum(block[y * 8 + x] * COS[u][x] for x in range(8)) / 2 for u in range(8)] for y in range(8)]
    return [sum(rows[y][u] * COS[v][y] for y in range(8)) / 2 for v in range(8) for u in range(8)]


def encode_block(bits, block, table, previous_dc, dc_codes, ac_codes):
    coefficients = dct(block)
    quantised = [int(round(coefficients[ZIGZAG[i]] / table[i])) for i in range(64)]
    difference = quantised[0] - previous_dc
    size = category(difference)
    bits.write(*dc_codes[size])
    if size:
        bits.write(amplitude_bits(difference, size), size)
    run = 0
    for value in quantised[1:]:
        if value == 0:
            run += 1
            continue
        while run > 15:
            bits.write(*ac_codes[0xF0])
            run -= 16
        size = category(value)
        bits.write(*ac_codes[(run << 4) | size])
        bits.write(amplitude_bits(value, size), size)
        run = 0
    if run:
        bits.write(*ac_codes[0x00])
    return quantised[0]


def segment(marker, payload):
    return struct.pack(">HH", marker, len(payload) + 2) + payload


def huffman_segment(table_class, table_id, symbols, length):
    counts = [0] * 16
    counts[length - 1] = len(symbols)
    return bytes([(table_class << 4) | table_id]) + bytes(counts) + bytes(symbols)


def write_jpeg(path, width, height, pixel, quality=88):
    """Writes a width x height picture; pixel(x, y) gives (r, g, b) in 0..255."""
    tables = [scaled(LUMA, quality), scaled(CHROMA, quality)]
    zigzag_tables = [[table[ZIGZAG[i]] for i in range(64)] for table in tables]
    dc_codes, ac_codes = flat_codes(DC_SYMBOLS, 4), flat_codes(AC_SYMBOLS, 8)
    planes = [[0.0] * (width * height) for _ in range(3)]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            i = y * width + x
            planes[0][i] = 0.299 * r + 0.587 * g + 0.114 * b - 128
            planes[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b
            planes[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b
    bits = BitWriter()
    previous = [0, 0, 0]
    for top in range(0, height, 8):
        for left in range(0, width, 8):
            for component in range(3):
                plane = planes[component]
                block = [plane[min(top + y, height - 1) * width + min(left + x, width - 1)]
                         for y in range(8) for x in range(8)]
                previous[component] = encode_block(bits, block, zigzag_tables[min(component, 1)], previous[component],
                                                   dc_codes, ac_codes)
    bits.flush()
    data = b"\xff\xd8" + segment(0xFFE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    for table_id, table in enumerate(zigzag_tables):
        data += segment(0xFFDB, bytes([table_id]) + bytes(table))
    data += segment(0xFFC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for table_id in range(2):
        data += segment(0xFFC4, huffman_segment(0, table_id, DC_SYMBOLS, 4))
        data += segment(0xFFC4, huffman_segment(1, table_id, AC_SYMBOLS, 8))
    data += segment(0xFFDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    data += bytes(bits.out) + b"\xff\xd9"
    with open(path, "wb") as out:
        out.write(data)
