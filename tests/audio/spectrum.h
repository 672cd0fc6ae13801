#pragma once
// Where a sound's energy lies: shares of it by frequency band, by a plain radix-2
// FFT of the whole clip (zero-padded). For the tests and the mix tools.
#include <complex>
#include <vector>

namespace sky::audio::test {

// Energy of each band [edges[i], edges[i + 1]) Hz as a share of the whole.
inline std::vector<double> bandShares(const std::vector<float>& s, int rate, const std::vector<double>& edges) {
    size_t n = 1;
    while (n < s.size()) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < s.size(); ++i) a[i] = s[i];
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * 3.141592653589793 / double(len);
        const std::complex<double> w(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> bands(edges.size() > 1 ? edges.size() - 1 : 0);
    double total = 0;
    for (size_t i = 1; i < n / 2; ++i) {
        const double hz = double(i) * rate / double(n), e = std::norm(a[i]);
        total += e;
        for (size_t b = 0; b < bands.size(); ++b)
            if (hz >= edges[b] && hz < edges[b + 1]) bands[b] += e;
    }
    for (double& b : bands) b = total > 0 ? b / total : 0;
    return bands;
}

}  // namespace sky::audio::test
