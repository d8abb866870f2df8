#!/usr/bin/env python3
"""Writes the seed corpora of wav_fuzz and ogg_fuzz (tests/fuzz/wav_corpus, ogg_corpus).

  make_sound_corpus.py

The WAV files are built here byte by byte; the Ogg files are made with sox and oggenc
(vorbis-tools) and then cut or joined. Besides good files of each kind, the corpora hold the
damaged and unusual files the readers were mended for: a WAV data size past the end and of
0xFFFFFFFF, a data chunk without a whole frame, WAVE_FORMAT_EXTENSIBLE with the PCM and the float
sub-format; chained Ogg files with links of one format and of other channels or rate, an Ogg file
cut after its headers, one cut inside its audio, and a six-channel one.
"""
import math
import zlib
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PCM_GUID_TAIL = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])


def chunk(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(channels=1, rate=8000, bits=16, tag=1, extensible_sub=None):
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    if extensible_sub is not None:
        body += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + struct.pack("<I", extensible_sub) + PCM_GUID_TAIL
    return chunk(b"fmt ", body)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sine16(frames, channels=1):
    return b"".join(struct.pack("<h", int(12000 * math.sin(i / 5))) * channels for i in range(frames))


def data(body, declared=None):
    return b"data" + struct.pack("<I", len(body) if declared is None else declared) + body


def wav_corpus():
    tone = sine16(64)
    return {
        "mono-16.wav": riff(fmt(), data(tone)),
        "stereo-16.wav": riff(fmt(2), data(sine16(32, 2))),
        "mono-8.wav": riff(fmt(bits=8), data(bytes(128 + (i % 40) for i in range(64)))),
        "list-chunk-first.wav": riff(chunk(b"LIST", b"INFOISFT\x04\0\0\0orv\0"), fmt(), data(tone)),
        "odd-chunk.wav": riff(fmt(), chunk(b"junk", b"abc"), data(tone)),
        "extensible-pcm.wav": riff(fmt(2, tag=0xFFFE, extensible_sub=1), data(sine16(32, 2))),
        "extensible-float.wav": riff(fmt(2, bits=32, tag=0xFFFE, extensible_sub=3), data(bytes(64))),
        "size-ffffffff.wav": riff(fmt(), data(tone, 0xFFFFFFFF)),
        "size-past-end.wav": riff(fmt(), data(tone, 4096)),
        "no-samples.wav": riff(fmt(), data(b"")),
        "half-a-frame.wav": riff(fmt(), data(b"x")),
        "data-before-fmt.wav": riff(data(tone), fmt()),
        "no-data.wav": riff(fmt()),
        "bits-24.wav": riff(fmt(bits=24), data(bytes(96))),
    }


def encode(work, name, channels, rate, seconds=0.1):
    raw = os.path.join(work, name + ".wav")
    out = os.path.join(work, name + ".ogg")
    subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-b", "16", "-c", str(channels), raw, "synth", str(seconds),
                    "sine", "440", "vol", "0.5"], check=True)
    subprocess.run(["oggenc", "-Q", "-q", "0", "-s", str(zlib.crc32(name.encode()) % 100000 + 1), "-o", out, raw], check=True)
    return open(out, "rb").read()


def audio_start(ogg):
    """The offset of the first page whose granule position is set: the headers end before it."""
    at = 0
    while True:
        at = ogg.find(b"OggS", at)
        if at < 0:
            return len(ogg)
        if struct.unpack("<q", ogg[at + 6:at + 14])[0] > 0:
            return at
        at += 4


def ogg_corpus():
    with tempfile.TemporaryDirectory() as work:
        mono = encode(work, "mono", 1, 22050)
        other = encode(work, "other", 1, 22050, 0.05)
        stereo = encode(work, "stereo", 2, 22050)
        fast = encode(work, "fast", 1, 44100, 0.05)
        six = encode(work, "six", 6, 8000, 0.05)
    return {
        "mono.ogg": mono,
        "stereo.ogg": stereo,
        "chain-same-format.ogg": mono + other,
        "chain-stereo-link.ogg": mono + stereo + other,
        "chain-other-rate.ogg": mono + fast,
        "headers-only.ogg": mono[:audio_start(mono)],
        "cut-in-audio.ogg": mono[:audio_start(mono) + (len(mono) - audio_start(mono)) // 2],
        "six-channels.ogg": six,
    }


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, body in sorted(files.items()):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(body)
    print("%s: %d files, %d bytes" % (folder, len(files), sum(len(b) for b in files.values())))


if __name__ == "__main__":
    write(os.path.join(HERE, "wav_corpus"), wav_corpus())
    write(os.path.join(HERE, "ogg_corpus"), ogg_corpus())
