// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/clipboard/DataControlPasteboard.h"

#include "platform/linux/wayland/DataControlClient.h"

DataControlPasteboard::DataControlPasteboard(std::unique_ptr<DataControlClient> client,
                                             std::unique_ptr<Pasteboard> fallback)
    : client_(std::move(client)), fallback_(std::move(fallback)) {}

DataControlPasteboard::~DataControlPasteboard() = default;

void DataControlPasteboard::setText(const QString& text) {
    if (SelectionDevice* device = client_->device()) {
        device->setText(text);
    } else {
        fallback_->setText(text);
    }
}
