#pragma once
// The distributions the bias evidence is read against, each written as its textbook formula:
// the regularized incomplete beta and gamma functions, the binomial tail, the beta quantile and
// Holm's step-down adjustment of a family of p-values.
#include <cstdint>
#include <span>
#include <vector>

namespace ravoline {

// I_x(a, b) = B(x; a, b) / B(a, b) for a, b > 0 and x in [0, 1]: the distribution function of
// Beta(a, b) at x.
double regularized_beta(double x, double a, double b);

// 1 - I_x(a, b) = I_(1-x)(b, a), computed from that side so that a small upper tail keeps its digits.
double regularized_beta_upper(double x, double a, double b);

// The x in [0, 1] at which I_x(a, b) = q, for q in [0, 1]: the q-quantile of Beta(a, b).
double beta_quantile(double q, double a, double b);

// P(X >= k) for X ~ Binomial(n, p): I_p(k, n - k + 1); 1 for k = 0, 0 for k > n.
double binomial_tail(uint64_t k, uint64_t n, double p);

// Q(a, x) = Γ(a, x) / Γ(a) for a > 0 and x >= 0, the regularized upper incomplete gamma function.
double regularized_upper_gamma(double a, double x);

// P(X >= x) for X ~ chi-square with k degrees of freedom: Q(k / 2, x / 2).
double chi_square_survival(double x, double degrees);

// Holm's step-down adjustment: with the m p-values in ascending order p(1) <= ... <= p(m), the
// adjusted p(i) = max over j <= i of min(1, (m - j + 1) p(j)); returned in the order given.
std::vector<double> holm_adjust(std::span<const double> p_values);

}  // namespace ravoline
