#pragma once
// Where a sound's energy lies: shares of it by frequency band, by a plain radix-2
// FFT of the whole clip (zero-padded). For the tests and the mix tools.
#include <complex>
#include <vector>

namespace sky::audio::test {

// Energy at each frequency step of rate / n Hz, n the clip's length rounded up
// to a power of two.
inline std::vector<double> powerByFrequency(const std::vector<float>& s, size_t& n) {
    n = 1;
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
    std::vector<double> p(n / 2);
    for (size_t i = 1; i < n / 2; ++i) p[i] = std::norm(a[i]);
    return p;
}

// Energy of each band [edges[i], edges[i + 1]) Hz as a share of the whole.
inline std::vector<double> bandShares(const std::vector<float>& s, int rate, const std::vector<double>& edges) {
    size_t n = 0;
    const std::vector<double> p = powerByFrequency(s, n);
    std::vector<double> bands(edges.size() > 1 ? edges.size() - 1 : 0);
    double total = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        const double hz = double(i) * rate / double(n);
        total += p[i];
        for (size_t b = 0; b < bands.size(); ++b)
            if (hz >= edges[b] && hz < edges[b + 1]) bands[b] += p[i];
    }
    for (double& b : bands) b = total > 0 ? b / total : 0;
    return bands;
}

// The energy's centre of gravity in Hz: how bright a sound is.
inline double centroid(const std::vector<float>& s, int rate) {
    size_t n = 0;
    const std::vector<double> p = powerByFrequency(s, n);
    double sum = 0, weighted = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        sum += p[i];
        weighted += p[i] * double(i) * rate / double(n);
    }
    return sum > 0 ? weighted / sum : 0;
}

}  // namespace sky::audio::test
