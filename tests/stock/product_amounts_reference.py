"""Exact reference for the goods core's money and quantity helpers.

Reads one case per line from standard input and writes one result per line: the result in
ten-thousandths, "ERR" when the result leaves the amount range, or the display text.
  R a        round to 2 decimals, half away from zero
  M a b d    a * b to 4 decimals half to even, then (d = 2) round to 2 decimals half away from zero
  D a b      a / b in ten-thousandths: sign * floor(|x| + 1/2 + 10^-9); 0 for b = 0
  G a p      net to gross at p percent: 4 decimals half to even, then 2 decimals half away from zero
  N a p      gross to net at p percent, the same rounding
  A s q      whole units floor(s / q + 10^-9), 0 unless both are above zero
  T a        money text, Q a  quantity text
Inputs a, b, s, q are in ten-thousandths.
"""
import decimal
import sys
from decimal import Decimal, ROUND_FLOOR, ROUND_HALF_EVEN, ROUND_HALF_UP

decimal.getcontext().prec = 80
SCALE = Decimal(10000)
LIMIT = Decimal(10) ** 11
TOLERANCE = Decimal("0.000000001")
FOUR = Decimal("0.0001")
TWO = Decimal("0.01")


def raw(value):
    if abs(value) > LIMIT:
        return "ERR"
    return str(int((value * SCALE).to_integral_exact()))


def money(value):
    return value.quantize(TWO, rounding=ROUND_HALF_UP)


def grouped(value, decimals, drop_zeros):
    if value == 0:
        value = abs(value)
    text = format(value, ",." + str(decimals) + "f")
    whole, _, fraction = text.partition(".")
    if drop_zeros:
        fraction = fraction.rstrip("0")
    whole = whole.replace(",", " ")
    return whole + ("," + fraction if fraction else "")


def run(fields):
    op, args = fields[0], [int(f) for f in fields[1:]]
    if op == "R":
        return raw(money(Decimal(args[0]) / SCALE))
    if op == "M":
        value = (Decimal(args[0]) * Decimal(args[1]) / SCALE / SCALE).quantize(FOUR, rounding=ROUND_HALF_EVEN)
        return raw(money(value) if args[2] == 2 else value)
    if op == "D":
        if args[1] == 0:
            return "0"
        x = Decimal(args[0]) * SCALE / Decimal(args[1])
        n = (abs(x) + Decimal("0.5") + TOLERANCE).to_integral_value(rounding=ROUND_FLOOR)
        return raw((-n if x < 0 else n) / SCALE)
    if op in ("G", "N"):
        amount, percent = Decimal(args[0]) / SCALE, Decimal(args[1])
        value = amount * (percent + 100) / 100 if op == "G" else amount * 100 / (percent + 100)
        return raw(money(value.quantize(FOUR, rounding=ROUND_HALF_EVEN)))
    if op == "A":
        if args[0] <= 0 or args[1] <= 0:
            return "0"
        return raw((Decimal(args[0]) / Decimal(args[1]) + TOLERANCE).to_integral_value(rounding=ROUND_FLOOR))
    if op == "T":
        return grouped(money(Decimal(args[0]) / SCALE), 2, False) + " zł"
    if op == "Q":
        return grouped(Decimal(args[0]) / SCALE, 4, True)
    raise ValueError(op)


out = sys.stdout.buffer
for line in sys.stdin:
    if line.strip():
        out.write((run(line.split()) + "\n").encode("utf-8"))
