// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every bench program shares: summaries of timed samples, the process's memory, and the
// machine-readable figure lines that scripts/bench gathers into its table.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

// Nearest-rank percentile (p in 0..1) of sorted samples; 0 for none.
inline double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};

inline Summary summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.size(), percentile(samples, 0.5), percentile(samples, 0.95),
            samples.empty() ? 0.0 : samples.back()};
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    // Files in /proc have no size: read them whole.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

inline long residentKiB() {
    return statusKiB("VmRSS");
}

// Bytes the allocator has handed out and not had back, in KiB: growth here is memory kept,
// where resident memory may also grow by fragmentation or shrink by trimming.
inline long heapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// What the allocator holds from the system, in use or free: where this grows and the memory in
// use does not, the growth is fragmentation.
inline long heapHeldKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.arena + info.hblkhd) / 1024);
}

// One row of scripts/bench's table: figure, Tarnwick's value, the baseline or target. Fields
// must not hold tabs or line breaks.
inline void printFigure(const QString& figure, const QString& value, const QString& target) {
    std::printf("FIGURE\t%s\t%s\t%s\n", figure.toUtf8().constData(), value.toUtf8().constData(),
                target.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace bench
