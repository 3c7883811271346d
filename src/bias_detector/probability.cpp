#include "bias_detector/probability.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ravoline {
namespace {

constexpr double kTiny = 1e-300;   // keeps the continued fractions' divisions away from zero
constexpr double kEpsilon = 1e-16;  // a term this close to 1 (or this small) no longer moves the sum
constexpr int kMaxTerms = 100000;   // convergence takes about sqrt(max(a, b)) terms

// The continued fraction of I_x(a, b) (modified Lentz), which converges fast for x < (a + 1) / (a + b + 2):
// I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) * 1 / (1 + d1 / (1 + d2 / (1 + ...))), with
// d(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)) and d(2m) = m (b - m) x / ((a + 2m - 1)(a + 2m)).
double beta_continued_fraction(double x, double a, double b) {
  auto guarded = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double c = 1;
  double d = 1 / guarded(1 - (a + b) * x / (a + 1));
  double fraction = d;
  for (int m = 1; m <= kMaxTerms; ++m) {
    const double even = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
    d = 1 / guarded(1 + even * d);
    c = guarded(1 + even / c);
    fraction *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
    d = 1 / guarded(1 + odd * d);
    c = guarded(1 + odd / c);
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return fraction;
}

// x^a (1 - x)^b / B(a, b), in logarithms so that large a and b neither overflow nor underflow early.
double beta_front(double x, double a, double b) {
  return std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
}

}  // namespace

double regularized_beta(double x, double a, double b) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // The fraction for the side where it converges; I_x(a, b) = 1 - I_(1-x)(b, a) gives the other.
  if (x < (a + 1) / (a + b + 2)) return beta_front(x, a, b) * beta_continued_fraction(x, a, b) / a;
  return 1 - beta_front(x, a, b) * beta_continued_fraction(1 - x, b, a) / b;
}

double regularized_beta_upper(double x, double a, double b) { return regularized_beta(1 - x, b, a); }

double beta_quantile(double q, double a, double b) {
  if (q <= 0) return 0;
  if (q >= 1) return 1;
  // Bisection on the increasing I_x: 200 halvings leave the quantile exact to far below a double's
  // spacing, even for quantiles near 0.
  double low = 0, high = 1;
  for (int i = 0; i < 200 && low < high; ++i) {
    const double middle = low + (high - low) / 2;
    if (middle == low || middle == high) break;
    if (regularized_beta(middle, a, b) < q) low = middle;
    else high = middle;
  }
  return low + (high - low) / 2;
}

double binomial_tail(uint64_t k, uint64_t n, double p) {
  if (k == 0) return 1;
  if (k > n) return 0;
  return regularized_beta(p, static_cast<double>(k), static_cast<double>(n - k + 1));
}

double regularized_upper_gamma(double a, double x) {
  if (x <= 0) return 1;
  const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));  // e^-x x^a / Γ(a)
  if (x < a + 1) {
    // The series P(a, x) = e^-x x^a / Γ(a + 1) * sum over n of x^n / ((a + 1) ... (a + n)); Q = 1 - P.
    double term = 1 / a, sum = term;
    for (int n = 1; n <= kMaxTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * kEpsilon) break;
    }
    return 1 - front * sum;
  }
  // The continued fraction Q(a, x) = e^-x x^a / Γ(a) * 1 / (x + 1 - a - 1 (1 - a) / (x + 3 - a - ...)) (Lentz).
  auto guarded = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double b = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double fraction = d;
  for (int n = 1; n <= kMaxTerms; ++n) {
    const double an = -n * (n - a);
    b += 2;
    d = 1 / guarded(an * d + b);
    c = guarded(b + an / c);
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return front * fraction;
}

double chi_square_survival(double x, double degrees) { return regularized_upper_gamma(degrees / 2, x / 2); }

std::vector<double> holm_adjust(std::span<const double> p_values) {
  const std::size_t m = p_values.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return p_values[i] < p_values[j]; });
  std::vector<double> adjusted(m);
  double running = 0;  // the step-down keeps the adjusted values in the order of the raw ones
  for (std::size_t rank = 0; rank < m; ++rank) {
    running = std::max(running, std::min(1.0, static_cast<double>(m - rank) * p_values[order[rank]]));
    adjusted[order[rank]] = running;
  }
  return adjusted;
}

}  // namespace ravoline
