// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HttpClient.h"

#include <functional>
#include <utility>

namespace bench {

// Runs the completion, then tells the caller that the request has been handled.
class NotifyingClient final : public HttpClient {
public:
    NotifyingClient(HttpClient& inner, std::function<void()> handled)
        : inner_(inner), handled_(std::move(handled)) {}
    RequestId get(const HttpRequest& request, Completion completion) override {
        return inner_.get(request, [this, completion](const HttpReply& reply) {
            completion(reply);
            handled_();
        });
    }
    void cancel(RequestId id) override { inner_.cancel(id); }

private:
    HttpClient& inner_;
    std::function<void()> handled_;
};

}  // namespace bench
