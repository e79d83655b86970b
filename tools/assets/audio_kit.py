"""Shared pieces for the sound generators: oscillators, filters, a small
reverb, level setting and Ogg Vorbis encoding (oggenc with a fixed stream
serial, so the same seed gives the same files)."""
import os
import subprocess
import tempfile
import wave

import numpy as np
from scipy import signal


def t_axis(dur, sr):
    return np.arange(int(dur * sr)) / sr


def phase_of(freq, sr):
    """Running phase (radians) of a frequency curve given per sample."""
    return 2 * np.pi * np.cumsum(freq) / sr


def saw_additive(freq, sr, max_h=60, tilt=1.0):
    """Band-limited sawtooth-like voice source for a per-sample frequency curve."""
    ph = phase_of(freq, sr)
    out = np.zeros_like(ph)
    fmax = float(np.max(freq))
    for k in range(1, max_h + 1):
        if k * fmax >= sr / 2 * 0.95:
            break
        out += np.sin(k * ph) / k ** tilt
    return out


def resonator(x, f, bw, sr):
    """A two-pole band-pass around f Hz with bandwidth bw Hz."""
    r = np.exp(-np.pi * bw / sr)
    a = [1, -2 * r * np.cos(2 * np.pi * f / sr), r * r]
    b = [(1 - r * r) * 0.5]
    return signal.lfilter(b, a, x)


def formants(x, sr, fs, bws=(80, 100, 140), gains=(1.0, 0.6, 0.3)):
    return sum(g * resonator(x, f, bw, sr) for f, bw, g in zip(fs, bws, gains))


def bandpass(x, lo, hi, sr, order=2):
    sos = signal.butter(order, [lo, hi], btype="band", fs=sr, output="sos")
    return signal.sosfilt(sos, x)


def lowpass(x, f, sr, order=2):
    sos = signal.butter(order, f, btype="low", fs=sr, output="sos")
    return signal.sosfilt(sos, x)


def highpass(x, f, sr, order=2):
    sos = signal.butter(order, f, btype="high", fs=sr, output="sos")
    return signal.sosfilt(sos, x)


def env_adsr(n, sr, a, d, s, r, hold=None):
    """Attack, decay, sustain level and release (seconds) over n samples."""
    e = np.zeros(n)
    ia, idd, ir = int(a * sr), int(d * sr), int(r * sr)
    ih = n - ia - idd - ir if hold is None else int(hold * sr)
    ih = max(0, ih)
    seg = np.concatenate([np.linspace(0, 1, ia, endpoint=False), np.linspace(1, s, idd, endpoint=False),
                          np.full(ih, s), np.linspace(s, 0, ir)])
    e[:min(n, len(seg))] = seg[:n]
    return e


def impulse_response(sr, decay, seed, length=None):
    """A room tail: decaying noise, darker as it fades, after a few early echoes."""
    rng = np.random.default_rng(seed)
    n = int((length or decay * 2.5) * sr)
    t = np.arange(n) / sr
    ir = rng.normal(0, 1, n) * np.exp(-t * 6.9 / decay)
    dark = lowpass(ir, 2500, sr, 1)
    mixw = np.clip(t / decay, 0, 1)
    ir = ir * (1 - mixw) + dark * mixw
    ir[:int(0.012 * sr)] = 0
    for d, g in ((0.013, 0.5), (0.021, 0.35), (0.034, 0.3)):
        ir[int(d * sr)] += g * 6
    return ir / np.sqrt(np.sum(ir ** 2))


def reverb(x, sr, room=0.8, damp=0.4, wet=0.25, seed=0):
    """Convolution with a synthetic room; room sets the decay time in seconds."""
    ir = impulse_response(sr, 0.4 + 1.6 * room * (1 - 0.5 * damp), seed)
    out = signal.oaconvolve(x, ir)[:len(x)]
    return x * (1 - wet) + out * wet


def level(x, peak_db=-1.5, rms_db=None):
    """Scales to an RMS target (if given) without letting the peak pass peak_db."""
    peak = np.max(np.abs(x)) + 1e-12
    gain = 10 ** (peak_db / 20) / peak
    if rms_db is not None:
        rms = np.sqrt(np.mean(x ** 2)) + 1e-12
        gain = min(gain, 10 ** (rms_db / 20) / rms)
    return x * gain


def fade(x, sr, fin=0.003, fout=0.02):
    n = x.shape[0]
    e = np.ones(n)
    a, b = int(fin * sr), int(fout * sr)
    if a:
        e[:a] = np.linspace(0, 1, a)
    if b:
        e[n - b:] = np.linspace(1, 0, b)
    return x * (e[:, None] if x.ndim == 2 else e)


def write_ogg(path, x, sr, quality=4, serial=1):
    """x: mono (n,) or stereo (n, 2) floats in -1..1."""
    x = np.clip(x, -1, 1)
    pcm = (x * 32767).astype("<i2")
    ch = 1 if x.ndim == 1 else x.shape[1]
    with tempfile.TemporaryDirectory() as d:
        wav = os.path.join(d, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(ch)
            w.setsampwidth(2)
            w.setframerate(sr)
            w.writeframes(pcm.tobytes())
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "--discard-comments",
                        "-o", path, wav], check=True)
