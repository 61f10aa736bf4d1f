// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <memory>

class DataControlClient;

// The clipboard through the compositor's data-control device: works with no window, focus or
// input event of ours, whatever Qt runs on. Should the device go (its seat removed, the
// compositor gone), copying carries on through the fallback.
class DataControlPasteboard final : public Pasteboard {
public:
    DataControlPasteboard(std::unique_ptr<DataControlClient> client,
                          std::unique_ptr<Pasteboard> fallback);
    ~DataControlPasteboard() override;

    void setText(const QString& text) override;

private:
    std::unique_ptr<DataControlClient> client_;
    std::unique_ptr<Pasteboard> fallback_;
};
