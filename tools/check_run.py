#!/usr/bin/env python3
"""Recompute the written figures of a Tollan prediction run and compare them.

A second computation of the model in Python, sharing no code with the
program, so that a fault in either shows as a difference.  It reads SPIN.ARM
and TICKER.ARM from a directory and replays the run day by day: the average
price and its dividend corrections, the sliding ten-day windows, the
next-day estimate (each window but the time factors clamped to its mean plus
or minus k standard deviations, then the least-squares fit of the average
price on the five figures of the day before, solved by cofactors), and from
day 10 on the rating of the past nine predictions (t of their correlation with
the actual prices, its probability from the t table, the standard error in
percent).  It keeps the program's order of operations and its points of
rounding to single precision, writes every figure in the program's number
forms, and compares the result lines, the two dump files and, optionally, the
summary's number lines with what the program wrote.  A day where the two
may part for want of precision (a fit that is singular or nearly so, r^2 of
1) gets a warning line.

Usage:
    tools/check_run.py DIR TICKER [--summary FILE] [--show N]

Exit status 0 when every compared file agrees byte for byte, 1 otherwise,
2 on a usage or input error.
"""

import argparse
import math
import os
import re
import struct
import sys
from decimal import Decimal
from fractions import Fraction

MAX_DAYS = 560
EPS = 2.220446049250313e-16


# Single precision.

def f32(x):
    """Round a double to the nearest single and widen it back, as a store into
    a single-precision variable does."""
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def f32_exact(value):
    """Nearest single to an exact rational value, without the double rounding
    that going through a double first could bring."""
    q = Fraction(value)
    cand = f32(float(q))
    best = None
    for c in (cand, _next_single(cand, -1), _next_single(cand, 1)):
        err = abs(Fraction(c) - q)
        if best is None or err < best[0] or (
                err == best[0] and _single_bits(c) % 2 == 0):
            best = (err, c)
    return best[1]


def _single_bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def _next_single(x, direction):
    bits = _single_bits(x)
    if x == 0.0:
        bits = 1 if direction > 0 else 0x80000001
    elif (x > 0) == (direction > 0):
        bits += 1
    else:
        bits -= 1
    return struct.unpack('<f', struct.pack('<I', bits & 0xFFFFFFFF))[0]


# Constants that the program holds in single precision.
TRIM_PRICE = f32(1.274)
TRIM_LAG = f32(1.72)
TRIM_INDEX_B = f32(2.6)
TRIM_INDEX_A = f32(1.71)
TRIM_CLOSE = f32(1.45)
T2_FLOOR = f32(0.002)
T_CAP = f32(5.405)
PERCENT = f32(100.0)
PSEE_FALLBACK = f32(0.000001)

# timeWin(k) = 1.05 (as a single) to the power 9 - k, the exact power rounded
# once to double.
TIME_WIN = [float(Fraction(f32(1.05)) ** (9 - k)) for k in range(10)]

# Dividend rows (date, amount) and message rows (date, None) per ticker, in
# table order; only the dividend rows change a price.
ADJUSTMENTS = {
    "CC": [(920921, "0.03"), (921223, "0.03"), (930319, None),
           (930325, "0.02"), (930623, "0.02")],
    "CCB": [(920921, "0.05"), (921224, "0.05"), (930322, "0.05"),
            (930624, "0.05")],
    "DIS": [(921005, "0.0525"), (930105, "0.0525"), (930405, "0.0625"),
            (930702, "0.0625")],
    "HD": [(921130, "0.03"), (930304, "0.03"), (930414, None),
           (930610, "0.03")],
    "INTC": [(921026, "0.10"), (930126, "0.10"), (930426, "0.10")],
    "MAT": [(920909, "0.05"), (921207, "0.05"), (930308, "0.05"),
            (930607, "0.06")],
    "NUE": [(920924, "0.07"), (921224, "0.07"), (930325, "0.08"),
            (930624, "0.08")],
    "PRI": [(930330, None)],
    "SFA": [(921125, "0.045"), (921223, None), (930222, "0.03"),
            (930526, "0.03")],
    "TYC": [(920930, "0.09"), (921229, "0.10"), (930331, "0.10"),
            (930701, "0.10")],
    "WMT": [(921204, "0.0525"), (930226, None), (930317, "0.0325"),
            (930608, "0.0325")],
}

# Student's t with 7 degrees of freedom: (t_i, p_i) as decimal text, so that
# the interpolation constants can be formed exactly and rounded once.
T_TABLE = [("0.13", "0.9"), ("0.263", "0.8"), ("0.402", "0.7"),
           ("0.549", "0.6"), ("0.711", "0.5"), ("0.896", "0.4"),
           ("1.119", "0.3"), ("1.254", "0.25"), ("1.415", "0.2"),
           ("1.895", "0.1"), ("2.365", "0.05"), ("2.841", "0.025"),
           ("2.998", "0.02"), ("3.499", "0.01"), ("4.029", "0.005"),
           ("5.405", "0.001")]
T_KNOTS = [f32_exact(Decimal(t)) for t, _ in T_TABLE]
T_KNOTS_DOUBLE = [float(Decimal(t)) for t, _ in T_TABLE]
T_LINES = [None]
for _i in range(1, len(T_TABLE)):
    _t0, _p0 = (Decimal(v) for v in T_TABLE[_i - 1])
    _t1, _p1 = (Decimal(v) for v in T_TABLE[_i])
    _a = _p0 - _p1
    T_LINES.append((f32_exact(_a), f32_exact(-_t1 * _a),
                    f32_exact(_t0 - _t1), f32_exact(_p1)))
P_TOP = f32(0.9)
P_BOTTOM = f32(0.001)


# Number forms.

def _digits16(x):
    """The 16 significant digits of |x| and the power of ten of the first."""
    mant, exp = ('%.15e' % abs(x)).split('e')
    return mant.replace('.', ''), int(exp)


def free_form(x, kind):
    """The free form: a blank or '-' and then the digits.  kind is 'i' for a
    16-bit integer, 's' for a single and 'd' for a double."""
    if kind == 'i':
        return ('-' if x < 0 else ' ') + str(abs(int(x)))
    if math.isnan(x) or math.isinf(x):
        return ' ' + repr(x)
    sign = '-' if x < 0 else ' '
    if x == 0:
        return ' 0'
    keep = 7 if kind == 's' else 16
    digits, exp = _digits16(x)
    kept = digits[:keep]
    if len(digits) > keep and digits[keep] >= '5':
        kept = str(int(kept) + 1)
        if len(kept) > keep:
            kept = kept[:keep]
            exp += 1
    kept = kept.rstrip('0') or '0'
    n = len(kept)
    p = exp - (n - 1)
    if abs(p) <= keep and n + p <= keep:
        if p >= 0:
            body = kept + '0' * p
        elif n + p <= 0:
            body = '.' + '0' * (-(n + p)) + kept
        else:
            body = kept[:n + p] + '.' + kept[n + p:]
    else:
        body = kept[0]
        if n > 1:
            body += '.' + kept[1:]
        body += ('E' if kind == 's' else 'D')
        body += ('-' if exp < 0 else '+') + '%02d' % abs(exp)
    return sign + body


def list_form(items):
    """One line of the list form (without its line end): each number in the
    free form without its leading blank, separated by commas."""
    return ','.join(free_form(v, k).lstrip(' ') for v, k in items)


def parse_number_text(text):
    """The value of the leading numeric part of a field, 0 when there is
    none, rounded once to double."""
    text = text.replace(' ', '').replace('\t', '').replace('\n', '')
    m = re.match(r'&[Hh]([0-9A-Fa-f]+)', text)
    if m:
        v = int(m.group(1), 16)
        return float(v - 0x10000 if 0x8000 <= v <= 0xFFFF else v)
    m = re.match(r'&[Oo]?([0-7]+)', text)
    if m:
        v = int(m.group(1), 8)
        return float(v - 0x10000 if 0x8000 <= v <= 0xFFFF else v)
    m = re.match(r'([+-]?)(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?', text)
    if not m:
        return 0.0
    num = m.group(1) + m.group(2) + (
        'e' + m.group(3)[1:] if m.group(3) else '')
    return float(num)


class EndOfFile(Exception):
    pass


class FieldReader:
    """Reads numeric fields from a sequential text file the way the program's
    file reader does; the byte 0x1A ends the data like the physical end."""

    def __init__(self, path):
        with open(path, 'rb') as fh:
            data = fh.read()
        cut = data.find(b'\x1a')
        self.data = data if cut < 0 else data[:cut]
        self.pos = 0

    def at_end(self):
        return self.pos >= len(self.data)

    def read_number(self):
        d, n = self.data, len(self.data)
        while self.pos < n and d[self.pos] == 0x20:
            self.pos += 1
        if self.pos >= n:
            raise EndOfFile()
        start = self.pos
        while self.pos < n and d[self.pos] not in (0x20, 0x2C, 0x0D):
            self.pos += 1
        field = d[start:self.pos].decode('latin-1')
        if self.pos < n and d[self.pos] == 0x20:
            while self.pos < n and d[self.pos] == 0x20:
                self.pos += 1
        if self.pos < n and d[self.pos] == 0x2C:
            self.pos += 1
        elif self.pos < n and d[self.pos] == 0x0D:
            self.pos += 1
            if self.pos < n and d[self.pos] == 0x0A:
                self.pos += 1
        return parse_number_text(field)


# The model.

def ieee_div(a, b):
    """a / b with the IEEE outcome of a zero divisor instead of an error."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def det3(m):
    """Rule of Sarrus: the sum of the three main-diagonal products minus the
    sum of the three anti-diagonal products.  Both are taken as they are read
    off the matrix with its first two columns written again on its right: the
    main diagonals start at columns 1, 2 and 3 and run down to the right, the
    anti-diagonals start at columns 3, 4 and 5 and run down to the left, each
    product taken from the top row down."""
    main = (m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0]
            + m[0][2] * m[1][0] * m[2][1])
    anti = (m[0][2] * m[1][1] * m[2][0] + m[0][0] * m[1][2] * m[2][1]
            + m[0][1] * m[1][0] * m[2][2])
    return main - anti


def minor(m, row, col):
    return [[m[i][j] for j in range(len(m)) if j != col]
            for i in range(len(m)) if i != row]


def det4(m):
    """Expansion along the first row, the four terms paired as
    (a1*D1 - a2*D2) + (a3*D3 - a4*D4)."""
    d = [det3(minor(m, 0, n)) for n in range(4)]
    return (m[0][0] * d[0] - m[0][1] * d[1]) + (m[0][2] * d[2] - m[0][3] * d[3])


class Run:
    def __init__(self, ticker, warn):
        self.ticker = ticker
        self.warn = warn
        self.day = 0
        self.priceWin = [0.0] * 10
        self.lagPriceWin = [0.0] * 10
        self.indexBWin = [0.0] * 10
        self.indexAWin = [0.0] * 10
        self.closeWin = [0.0] * 10
        self.timeWin = [0.0] * 10
        self.E = [0.0] * 15
        self.H = [0.0] * 10
        self.ratedCount = 0
        self.sumT = 0.0
        self.sumAbsRatio = 0.0
        self.Ratio = 0.0
        self.Los = 0.0
        self.tStat = 0.0
        self.PSEE = 0.0
        self.knot_days = []

    # Dividends are added back to the day's average and closing price.
    def apply_adjustments(self, stk_date):
        for date, amount in ADJUSTMENTS.get(self.ticker, []):
            if amount is None:
                continue
            if stk_date >= date:
                a = f32_exact(Decimal(amount))
                self.priceWin[0] = self.priceWin[0] + a
                self.closeWin[0] = self.closeWin[0] + a

    def _limits(self, name, values, factor):
        s = 0.0
        sq = 0.0
        for v in values:
            s = s + v
            sq = sq + v * v
        mean = s / 9
        corrected = sq - s * s / 9
        if not corrected > 0:
            self.warn(self.day, '%s: corrected sum of squares %r <= 0 in the '
                      'trimming, values left unchanged' % (name, corrected))
            return None
        sd = math.sqrt(corrected / 8)
        return mean + sd * factor, mean - sd * factor

    @staticmethod
    def _clamp(v, lim):
        if lim is None:
            return v
        upper, lower = lim
        if v > upper:
            v = upper
        if v < lower:
            v = lower
        return v

    def estimate_next_day(self):
        pw, tw, lw = self.priceWin, self.timeWin, self.lagPriceWin
        bw, aw, cw = self.indexBWin, self.indexAWin, self.closeWin
        # Step 1: all five pairs of limits come from the values on entry.
        lim_p = self._limits('priceWin', pw[0:9], TRIM_PRICE)
        lim_l = self._limits('lagPriceWin', lw[1:10], TRIM_LAG)
        lim_b = self._limits('indexBWin', bw[1:10], TRIM_INDEX_B)
        lim_a = self._limits('indexAWin', aw[1:10], TRIM_INDEX_A)
        lim_c = self._limits('closeWin', cw[1:10], TRIM_CLOSE)
        # Step 2: clamped values go back into the windows.
        for k in range(9):
            pw[k] = self._clamp(pw[k], lim_p)
        for j in range(1, 10):
            lw[j] = self._clamp(lw[j], lim_l)
            bw[j] = self._clamp(bw[j], lim_b)
            aw[j] = self._clamp(aw[j], lim_a)
            cw[j] = self._clamp(cw[j], lim_c)
        # Step 3: sums over the nine trimmed cases.
        xs = [tw, lw, bw, aw, cw]
        sy = 0.0
        sx = [0.0] * 5
        sxy = [0.0] * 5
        sxx = [[0.0] * 5 for _ in range(5)]
        for k in range(9):
            y = pw[k]
            x = [w[k + 1] for w in xs]
            sy = sy + y
            for i in range(5):
                sx[i] = sx[i] + x[i]
                sxy[i] = sxy[i] + y * x[i]
                for j in range(i, 5):
                    sxx[i][j] = sxx[i][j] + x[i] * x[j]
        S = [[0.0] * 5 for _ in range(5)]
        for i in range(5):
            for j in range(i, 5):
                S[i][j] = sxx[i][j] - sx[i] * sx[j] / 9
                S[j][i] = S[i][j]
        s = [sxy[i] - sy * sx[i] / 9 for i in range(5)]
        # Step 4: b = adj(S) s / det(S) by cofactors.
        C = [[0.0] * 5 for _ in range(5)]
        for i in range(5):
            for j in range(5):
                m = det4(minor(S, i, j))
                C[i][j] = m if (i + j) % 2 == 0 else -m
        det = (S[0][0] * C[0][0] + S[0][1] * C[0][1] + S[0][2] * C[0][2]
               + S[0][3] * C[0][3] + S[0][4] * C[0][4])
        # A variable that is constant over the nine cases makes S singular,
        # but its corrected sums then hold only rounding noise and det(S)
        # comes out tiny rather than 0; the row-norm test below cannot see
        # that, since the noise row is small itself.
        names = ('timeWin', 'lagPriceWin', 'indexBWin', 'indexAWin',
                 'closeWin')
        for i in range(5):
            if S[i][i] <= 1000 * EPS * sxx[i][i]:
                self.warn(self.day, '%s is constant over the nine cases up '
                          'to rounding (corrected sum of squares %r against '
                          '%r): S is singular in exact arithmetic and the '
                          'program may handle this day differently'
                          % (names[i], S[i][i], sxx[i][i]))
        scale = 1.0
        for i in range(5):
            scale *= math.sqrt(sum(v * v for v in S[i]))
        if det != 0 and abs(det) < 1000 * EPS * scale:
            self.warn(self.day, 'det(S) = %r is tiny against the row norms '
                      '(product %r): the program may handle this day '
                      'differently' % (det, scale))
        b = [ieee_div(C[0][i] * s[0] + C[1][i] * s[1] + C[2][i] * s[2]
                      + C[3][i] * s[3] + C[4][i] * s[4], det)
             for i in range(5)]
        # Step 5: intercept.
        a = (sy - b[0] * sx[0] - b[1] * sx[1] - b[2] * sx[2] - b[3] * sx[3]
             - b[4] * sx[4]) / 9
        # Step 6: the equation applied to the latest day, left to right.
        est = (b[0] * tw[0] + a + b[1] * lw[0] + b[2] * bw[0] + b[3] * aw[0]
               + b[4] * cw[0])
        if det == 0 or not all(math.isfinite(v) for v in b + [a, est]):
            self.warn(self.day, 'det(S) = %r, estimate %r not usable: taken '
                      'as no change (priceWin(0) = %r)' % (det, est, pw[0]))
            est = pw[0]
        return est

    def rate_set(self):
        sx = sy = sxx = sxy = syy = 0.0
        for k in range(9):
            x = self.E[k]
            y = self.H[k + 1]
            sx = sx + x
            sy = sy + y
            sxx = sxx + x * x
            sxy = sxy + x * y
            syy = syy + y * y
        cxx = sxx - sx * sx / 9
        cxy = sxy - sx * sy / 9
        cyy = syy - sy * sy / 9
        if cyy * cxx == 0:
            self.warn(self.day, 'Sxx*Syy = 0 in the rating: r^2 taken as 0')
            r2 = 0.0
        else:
            r2 = cxy / (cyy * cxx) * cxy
        if r2 == 1.0:
            self.warn(self.day, 'r^2 = 1 in the rating: t taken as infinite')
        t2 = f32(ieee_div(r2, 1 - r2) * 7)
        if t2 < T2_FLOOR:
            t2 = T2_FLOOR
        t = f32(math.sqrt(t2))
        if t > T_CAP:
            t = T_CAP
        self.tStat = t
        if cyy == 0:
            slope = 0.0
        else:
            slope = cxy / cyy
        v = (cxx - slope * cxy) / 7
        if v > 0:
            see = f32(math.sqrt(v))
            self.PSEE = f32(ieee_div(see * PERCENT * 9, sx))
        else:
            self.PSEE = PSEE_FALLBACK

    def t_to_p(self, x):
        # The knots are compared as singles, like the cap of t that equals the
        # last knot; a t between a knot's single and double value (the capped
        # t is one) would fall into the other interval with double knots.
        if any((x <= ks) != (x <= kd)
               for ks, kd in zip(T_KNOTS, T_KNOTS_DOUBLE)):
            self.knot_days.append(self.day)
        if x <= T_KNOTS[0]:
            return P_TOP
        for i in range(1, len(T_KNOTS)):
            if x <= T_KNOTS[i]:
                a, b, c, d = T_LINES[i]
                return f32((x * a + b) / c + d)
        return P_BOTTOM


def simulate(directory, ticker, warn):
    """Replays the run; returns a dict with the result lines, the dump lines
    (None when the run writes no dumps), the summary lines and how it ended."""
    ticker = ticker.upper()
    run = Run(ticker, warn)
    mkt = FieldReader(os.path.join(directory, 'SPIN.ARM'))
    stk = FieldReader(os.path.join(directory, ticker + '.ARM'))
    out = {'results': [], 'v6': None, 'v2': None, 'summary': None,
           'end': 'day %d reached' % MAX_DAYS, 'days': 0}
    for N in range(1, MAX_DAYS + 1):
        run.day = N
        try:
            mkt_date, mkt_a, mkt_b = (mkt.read_number() for _ in range(3))
            rec = [stk.read_number() for _ in range(6)]
        except EndOfFile:
            out['end'] = 'stop: Input past end of file on day %d' % N
            break
        stk_date, s_open, s_high, s_low, s_close = rec[:5]
        if stk_date != mkt_date:
            out['end'] = 'stop: DATE SEQUENCE ERROR on day %d' % N
            break
        out['days'] = N
        for w in (run.priceWin, run.lagPriceWin, run.indexBWin,
                  run.indexAWin, run.closeWin):
            w[1:] = w[:-1]
        run.priceWin[0] = (s_open + s_high + s_low + s_close) / 4
        price = f32(run.priceWin[0])
        run.timeWin[:] = TIME_WIN
        run.indexBWin[0] = mkt_b
        run.indexAWin[0] = mkt_a / 100
        run.closeWin[0] = s_close
        run.apply_adjustments(stk_date)
        run.lagPriceWin[0] = run.priceWin[0]
        run.E[1:] = run.E[:-1]
        run.E[0] = run.priceWin[0]
        if run.priceWin[9] == 0:
            continue
        est = run.estimate_next_day()
        run.H[1:] = run.H[:-1]
        run.H[0] = est
        if run.priceWin[0] == 0:
            warn(N, 'priceWin(0) = 0: Per.diff taken as 0')
            per_diff = 0.0
        else:
            per_diff = f32((run.H[0] - run.priceWin[0]) * 100
                           / run.priceWin[0])
        if run.H[9] != 0:
            run.ratedCount += 1
            run.rate_set()
            run.sumT = f32(run.sumT + run.tStat)
            run.Ratio = f32(ieee_div(per_diff, run.PSEE))
            run.sumAbsRatio = f32(run.sumAbsRatio + abs(run.Ratio))
            run.Los = run.t_to_p(run.tStat)
            out['results'].append([(N, 'i'), (mkt_date, 'd'), (price, 's'),
                                   (per_diff, 's'), (run.Los, 's'),
                                   (run.Ratio, 's')])
        if stk.at_end() and not mkt.at_end():
            out['end'] = 'early end: stock file ended on day %d' % N
            break
        if stk.at_end() and mkt.at_end():
            out['end'] = 'normal end on day %d' % N
            out['v6'] = [[(run.priceWin[k], 'd'), (run.timeWin[k + 1], 'd'),
                          (run.lagPriceWin[k + 1], 'd'),
                          (run.indexBWin[k + 1], 'd'),
                          (run.indexAWin[k + 1], 'd'),
                          (run.closeWin[k + 1], 'd')] for k in range(9)]
            out['v2'] = [[(run.E[k], 'd'), (run.H[k + 1], 'd')]
                         for k in range(9)]
            lines = [('RECORD #,(starting with N=1) =',
                      'RECORD #,(starting with N=1) =' + free_form(N, 'i')
                      + ' , LAST DATE= ' + free_form(mkt_date, 'd') + ' ',
                      [(N, 'i'), (mkt_date, 'd')])]
            if run.ratedCount == 0:
                warn(N, 'no rated set: the summary averages are undefined')
            else:
                avg_t = f32(run.sumT / run.ratedCount)
                avg_p = run.t_to_p(avg_t)
                avg_ratio = f32(run.sumAbsRatio / run.ratedCount)
                lines += [
                    ('Average p for', 'Average p for'
                     + free_form(run.ratedCount, 'i') + ' '
                     + 'sets with 9 cases in each set= '
                     + free_form(avg_p, 's') + ' ',
                     [(run.ratedCount, 'i'), (avg_p, 's')]),
                    ('Average (Absolute %Diff.)',
                     'Average (Absolute %Diff.)/(% std. error of the '
                     'estimate)=' + free_form(avg_ratio, 's') + ' ',
                     [(avg_ratio, 's')]),
                    ('(%Diff.)/(% std. error of the estimate) for last set',
                     '(%Diff.)/(% std. error of the estimate) for last set='
                     + free_form(run.Ratio, 's') + ' ', [(run.Ratio, 's')])]
            out['summary'] = lines
            break
    out['knot_days'] = run.knot_days
    return out


# Comparison.

NUMBER_RE = re.compile(r'[+-]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][+-]?\d+)?')


def _num(text):
    m = NUMBER_RE.search(text)
    return float(m.group(0).replace('D', 'E').replace('d', 'e')) if m else None


def _field_diffs(exp_fields, got_fields):
    notes = []
    for i in range(max(len(exp_fields), len(got_fields))):
        e = exp_fields[i] if i < len(exp_fields) else '<none>'
        g = got_fields[i] if i < len(got_fields) else '<none>'
        if e == g:
            continue
        ev, gv = _num(e), _num(g)
        if ev is not None and gv is not None:
            rel = abs(ev - gv) / max(abs(ev), abs(gv)) if ev != gv else 0.0
            notes.append('field %d: computed %s, file %s (%.17g vs %.17g, '
                         'relative difference %.3g)' % (i + 1, e, g, ev, gv,
                                                       rel))
        else:
            notes.append('field %d: computed %r, file %r' % (i + 1, e, g))
    return notes


def compare_list_file(label, path, expected_lines, show, day_of_line=None,
                      warned=frozenset()):
    """Compares a comma-separated file line by line and then byte by byte;
    returns True when it agrees exactly."""
    print('== %s' % label)
    if not os.path.exists(path):
        print('   file missing: %s' % path)
        return False
    with open(path, 'rb') as fh:
        data = fh.read()
    text = data.decode('latin-1')
    got = text.split('\r\n')
    if got and got[-1] == '':
        got.pop()
    bad = []
    for i in range(max(len(expected_lines), len(got))):
        e = expected_lines[i] if i < len(expected_lines) else None
        g = got[i] if i < len(got) else None
        if e != g:
            bad.append((i, e, g))
    print('   lines compared: %d computed, %d in file; lines that differ: %d'
          % (len(expected_lines), len(got), len(bad)))
    for i, e, g in bad[:show]:
        where = 'line %d' % (i + 1)
        if day_of_line and i < len(day_of_line):
            day, what = day_of_line[i]
            where += ' (%s day %d%s)' % (what, day, ', a day with a warning'
                                         if day in warned else '')
        print('   %s:\n     computed: %s\n     file:     %s'
              % (where, e, g))
        if e is not None and g is not None:
            for note in _field_diffs(e.split(','), g.split(',')):
                print('       ' + note)
    if len(bad) > show:
        print('   ... %d more' % (len(bad) - show))
    exact = ''.join(line + '\r\n' for line in expected_lines).encode('latin-1')
    if not bad and data != exact:
        print('   lines agree but the bytes do not (line ends, trailing '
              'bytes): %d bytes computed, %d in file' % (len(exact), len(data)))
        return False
    if not bad:
        print('   agrees byte for byte')
    return not bad


def compare_summary(path, expected, show):
    print('== summary (%s)' % path)
    with open(path, 'rb') as fh:
        got = fh.read().decode('latin-1').replace('\r', '').split('\n')
    ok = True
    compared = 0
    bad = 0
    for label, line, _values in expected:
        hits = [g for g in got if g.startswith(label)]
        if not hits:
            if label.startswith('RECORD'):
                continue
            print('   no line starting %r in the file' % label)
            ok = False
            continue
        compared += 1
        g = hits[-1]
        # A line saved from the screen has lost its trailing blanks.
        if g != line and g != line.rstrip(' '):
            bad += 1
            ok = False
            if bad <= show:
                print('   computed: %r\n   file:     %r' % (line, g))
                tail_e = line[len(label):]
                tail_g = g[len(label):]
                for note in _field_diffs(NUMBER_RE.findall(tail_e),
                                         NUMBER_RE.findall(tail_g)):
                    print('       ' + note)
    print('   lines compared: %d; lines that differ: %d' % (compared, bad))
    if ok:
        print('   agrees byte for byte')
    return ok


def main():
    ap = argparse.ArgumentParser(
        description='Recompute a Tollan run from SPIN.ARM and TICKER.ARM and '
                    'compare TICKER.DAT, V6C9.DAT and V2C9.DAT.')
    ap.add_argument('dir')
    ap.add_argument('ticker')
    ap.add_argument('--summary', metavar='FILE',
                    help='file with the summary number lines as printed, or as '
                         'rows of the screen without their trailing blanks')
    ap.add_argument('--show', type=int, default=5,
                    help='differing lines shown per file (default 5)')
    args = ap.parse_args()
    ticker = args.ticker.upper()
    for name in ('SPIN.ARM', ticker + '.ARM'):
        if not os.path.exists(os.path.join(args.dir, name)):
            print('missing input file %s' % os.path.join(args.dir, name))
            return 2

    warnings = []

    def warn(day, text):
        warnings.append((day, text))
        print('warning: day %d: %s' % (day, text))

    out = simulate(args.dir, ticker, warn)
    print('%s: %d days read, %s; %d result lines computed'
          % (ticker, out['days'], out['end'], len(out['results'])))

    ok = True
    warned = {d for d, _ in warnings}
    results = [list_form(r) for r in out['results']]
    days = [(r[0][0], 'result of') for r in out['results']]
    ok &= compare_list_file(ticker + '.DAT',
                            os.path.join(args.dir, ticker + '.DAT'),
                            results, args.show, days, warned)
    if out['v6'] is None:
        print('== V6C9.DAT, V2C9.DAT: the run does not end normally, so it '
              'writes no dumps; not compared')
    else:
        ok &= compare_list_file('V6C9.DAT',
                                os.path.join(args.dir, 'V6C9.DAT'),
                                [list_form(r) for r in out['v6']], args.show)
        # Line k holds the estimate made on day last - k - 1.
        last = out['days']
        ok &= compare_list_file('V2C9.DAT',
                                os.path.join(args.dir, 'V2C9.DAT'),
                                [list_form(r) for r in out['v2']], args.show,
                                [(last - k - 1, 'estimate made on')
                                 for k in range(9)], warned)
    if args.summary:
        if out['summary'] is None:
            print('== summary: the run prints no summary; not compared')
        else:
            ok &= compare_summary(args.summary, out['summary'], args.show)

    if out['knot_days']:
        kd = out['knot_days']
        print('note: on %d rated days (first %d, last %d) t lies between the '
              'single and the double value of a knot of the p table (the '
              'capped t 5.405); Los there assumes single-precision knots'
              % (len(kd), kd[0], kd[-1]))
    if warnings:
        print('days with cases the program may settle differently: %s'
              % ', '.join(str(d) for d in sorted({d for d, _ in warnings})))
    else:
        print('no day with a singular or near-singular set, a non-positive '
              'trimming variance or an undefined rating')
    print('RESULT: %s' % ('all compared files agree byte for byte' if ok
                          else 'differences found'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
