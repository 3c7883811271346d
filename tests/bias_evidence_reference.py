#!/usr/bin/python3
"""get_bias_evidence against scipy.stats and statsmodels, on spin lists made here.

Usage: tests/bias_evidence_reference.py PATH/TO/ravoline-cli

Each figure of the answer is computed again from the same spin list: the binomial tails by
scipy.stats.binomtest, Holm's adjustment by statsmodels' multipletests, the posterior figures by
scipy.stats.beta, the chi-square by scipy.stats.chisquare, Kuiper's V from its definition on the
empirical distribution function, and the two Monte Carlo p-values against references of their own:
a large numpy Monte Carlo for Kuiper's p, and the exact chance of the largest count (a multinomial
maximum, by Poissonisation) for the family-wise p. A Monte Carlo figure must lie within four standard
errors of its reference.
"""

import json
import math
import subprocess
import sys

import numpy as np
from scipy import signal, stats
from statsmodels.stats.multitest import multipletests

WHEEL_ORDER = [0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10,
               5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18, 29, 7, 28, 12, 35, 3, 26]
POSITION = {n: p for p, n in enumerate(WHEEL_ORDER)}
NAMED_SECTORS = [
    ("voisins", [22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25]),
    ("tiers", [27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33]),
    ("orphelins", [1, 20, 14, 31, 9, 17, 34, 6]),
    ("zero", [12, 35, 3, 26, 0, 32, 15]),
]
DRAWS = 20000
SEED = 7
REFERENCE_DRAWS = 200000

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)


def close(actual, expected, what, relative=1e-9, absolute=1e-300):
    if expected is None or (isinstance(expected, float) and math.isnan(expected)):
        check(actual is None, f"{what}: {actual} where null was expected")
        return
    check(actual is not None and abs(actual - expected) <= max(relative * abs(expected), absolute),
          f"{what}: {actual} against {expected}")


def kuiper_statistic(positions):
    """V = D+ + D- with D+ = sup(Fn - F), D- = sup(F - Fn) over the wheel positions, F the discrete
    uniform on 0..36. Both functions step at the positions only, so the suprema are taken there
    (and at 0, left of every position)."""
    n = len(positions)
    if n == 0:
        return None
    ordered = np.sort(positions)
    support = np.arange(37)
    empirical = np.searchsorted(ordered, support, side="right") / n  # Fn(j) = #{x <= j} / n
    uniform = (support + 1) / 37
    d_plus = max(0.0, float(np.max(empirical - uniform)))
    d_minus = max(0.0, float(np.max(uniform - empirical)))
    return d_plus + d_minus


def fair_kuiper_values(n, draws, rng):
    """V of `draws` fair wheels of n spins, from numpy's multinomial."""
    counts = rng.multinomial(n, [1 / 37] * 37, size=draws)
    walk = np.cumsum(counts, axis=1) / n - (np.arange(37) + 1) / 37
    return np.maximum(walk.max(axis=1), 0) + np.maximum(-walk.min(axis=1), 0)


def largest_count_chance(n, largest):
    """P(max of Multinomial(n, 37 x 1/37) >= largest): with independent Poisson(n / 37) counts,
    P(all < largest | sum = n) = P(sum = n, all < largest) / P(sum = n)."""
    if largest == 0:
        return 1.0
    lam = n / 37
    truncated = stats.poisson.pmf(np.arange(min(largest, n + 1)), lam)
    total = np.array([1.0])
    power, factor = 37, truncated
    while power:
        if power & 1:
            total = np.clip(signal.fftconvolve(total, factor)[: n + 1], 0, None)
        factor = np.clip(signal.fftconvolve(factor, factor)[: n + 1], 0, None)
        power >>= 1
    at_n = total[n] if len(total) > n else 0.0
    return 1 - at_n / stats.poisson.pmf(n, n)


def neighbourhood(number):
    p = POSITION[number]
    return [WHEEL_ORDER[(p + k) % 37] for k in range(-4, 5)]


def ask(cli, args):
    answer = subprocess.run([cli, "get_bias_evidence", "-"], input=json.dumps(args), capture_output=True,
                            text=True, check=True)
    return json.loads(answer.stdout)


def compare(cli, name, spins, rng):
    answer = ask(cli, {"history": spins, "draws": DRAWS, "seed": SEED})
    on_wheel = [s for s in spins if s <= 36]
    n = len(on_wheel)
    counts = np.bincount(on_wheel, minlength=37) if n else np.zeros(37, dtype=int)
    check(answer["total_spins"] == n, f"{name} total_spins {answer['total_spins']} != {n}")

    if n:
        chi = stats.chisquare(counts)
        close(answer["chi_square_value"], float(chi.statistic), f"{name} chi_square_value")
        close(answer["chi_square_p_value"], float(chi.pvalue), f"{name} chi_square_p_value", relative=1e-7)
    else:
        check(answer["chi_square_value"] is None and answer["chi_square_p_value"] is None, f"{name} chi-square of nothing")

    v = kuiper_statistic([POSITION[s] for s in on_wheel])
    close(answer["kuiper_statistic"], v, f"{name} kuiper_statistic", relative=1e-12)
    if n:
        fair = fair_kuiper_values(n, REFERENCE_DRAWS, rng)
        reference = float(np.mean(fair >= v - 1e-12))
        p = answer["kuiper_p_value"]
        spread = 4 * math.sqrt(reference * (1 - reference) * (1 / DRAWS + 1 / REFERENCE_DRAWS)) + 1 / (DRAWS + 1)
        check(abs(p - reference) <= spread, f"{name} kuiper_p_value {p} against Monte Carlo {reference} (± {spread})")

    # The numbers: most frequent first, then by number.
    numbers = answer["numbers"]
    check([r["number"] for r in numbers] == sorted(range(37), key=lambda k: (-counts[k], k)), f"{name} number order")
    holm = multipletests([r["p_value"] for r in numbers], method="holm")[1]
    for r, adjusted in zip(numbers, holm):
        k, o = r["number"], int(counts[r["number"]])
        a, b = o + 1, n - o + 36
        what = f"{name} number {k}"
        check(r["observed"] == o, f"{what} observed")
        close(r["expected"], n / 37, f"{what} expected")
        close(r["p_value"], stats.binomtest(o, n, 1 / 37, alternative="greater").pvalue if n else 1.0,
              f"{what} p_value", relative=1e-8)
        close(r["holm_p_value"], float(adjusted), f"{what} holm_p_value", relative=1e-12)
        close(r["edge_probability"], float(stats.beta.sf(1 / 36, a, b)), f"{what} edge_probability", relative=1e-8)
        close(r["posterior_mean"], float(stats.beta.mean(a, b)), f"{what} posterior_mean")
        close(r["credible_low"], float(stats.beta.ppf(0.05, a, b)), f"{what} credible_low", relative=1e-8)
        close(r["credible_high"], float(stats.beta.ppf(0.95, a, b)), f"{what} credible_high", relative=1e-8)

    exact = largest_count_chance(n, int(counts.max()))
    p, error = answer["max_count_p_value"], answer["max_count_p_error"]
    close(error, math.sqrt(p * (1 - p) * DRAWS) / (DRAWS + 1), f"{name} max_count_p_error")
    spread = 4 * math.sqrt(exact * (1 - exact) / DRAWS) + 1 / (DRAWS + 1)
    check(abs(p - exact) <= spread, f"{name} max_count_p_value {p} against the exact {exact} (± {spread})")

    expected_sectors = NAMED_SECTORS + [(f"n{k}", neighbourhood(k)) for k in range(37)]
    sectors = answer["sectors"]
    check([(s["name"], s["numbers"]) for s in sectors] == expected_sectors, f"{name} sector names and numbers")
    holm = multipletests([s["p_value"] for s in sectors], method="holm")[1]
    for s, adjusted in zip(sectors, holm):
        size = len(s["numbers"])
        o = int(sum(counts[k] for k in s["numbers"]))
        what = f"{name} sector {s['name']}"
        check(s["observed"] == o, f"{what} observed")
        close(s["expected"], n * size / 37, f"{what} expected")
        close(s["break_even"], size / 36, f"{what} break_even")
        close(s["p_value"], stats.binomtest(o, n, size / 37, alternative="greater").pvalue if n else 1.0,
              f"{what} p_value", relative=1e-8)
        close(s["holm_p_value"], float(adjusted), f"{what} holm_p_value", relative=1e-12)
        close(s["edge_probability"], float(stats.beta.sf(size / 36, o + size, n - o + 37 - size)),
              f"{what} edge_probability", relative=1e-8)

    # The one-sided test of the top number's rate against the break-even, 5 % level, 80 % power.
    needed = None
    if n and counts.max() / n > 1 / 36:
        p0, p1 = 1 / 36, counts.max() / n
        root = (stats.norm.ppf(0.95) * math.sqrt(p0 * (1 - p0)) + stats.norm.ppf(0.80) * math.sqrt(p1 * (1 - p1))) / (p1 - p0)
        needed = math.ceil(root * root)
    check(answer["spins_needed"] == needed, f"{name} spins_needed {answer['spins_needed']} != {needed}")
    return answer


def main():
    cli = sys.argv[1]
    rng = np.random.default_rng(2024)
    fair = lambda size: [int(x) for x in rng.integers(0, 37, size)]
    hot_pocket = fair(1000) + [17] * 40
    around_26 = neighbourhood(26)
    hot_sector = fair(2000) + [around_26[i % 9] for i in range(150)]
    lists = {
        "fair 200": fair(200),
        "fair 1000": fair(1000),
        "fair 10000": fair(10000),
        "fair 100000": fair(100000),
        "one hot pocket": hot_pocket,
        "a hot sector": hot_sector,
        "a hot sector, turned by 11 pockets": [WHEEL_ORDER[(POSITION[s] + 11) % 37] for s in hot_sector],
        "numbers above 36 among them": fair(300) + [37, 99, 255] * 20,
        "one spin": [5],
        "no spin": [],
    }
    answers = {name: compare(cli, name, spins, rng) for name, spins in lists.items()}

    plain, turned = answers["a hot sector"], answers["a hot sector, turned by 11 pockets"]
    check(turned["kuiper_statistic"] == plain["kuiper_statistic"] and turned["kuiper_p_value"] == plain["kuiper_p_value"],
          "turning the wheel changes Kuiper's answer")
    check(ask(cli, {"history": hot_pocket, "draws": DRAWS, "seed": SEED}) == answers["one hot pocket"],
          "the same seed gives another answer")

    for failure in failures:
        print("FAILED:", failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
