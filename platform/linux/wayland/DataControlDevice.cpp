// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland/DataControlDevice.h"

#include "platform/linux/wayland/DataControlProtocols.h"
#include "platform/linux/wayland/PipeWriter.h"
#include "platform/linux/wayland/WaylandConnection.h"

#include <QObject>

#include <unistd.h>
#include <algorithm>
#include <vector>

QByteArray selectionPayload(const QString& text, const QString& mimeType) {
    // X11's STRING is Latin-1; every other type here is UTF-8.
    if (mimeType == QLatin1String("STRING")) {
        return text.toLatin1();
    }
    return text.toUtf8();
}

namespace {

template <class P>
class DataControlDevice final : public SelectionDevice {
public:
    DataControlDevice(WaylandConnection& connection, wl_seat* seat, typename P::Manager* manager)
        : connection_(connection), manager_(manager), device_(P::getDevice(manager, seat)) {
        P::addListener(device_, &kDeviceListener, this);
        connection_.flush();
    }

    ~DataControlDevice() override {
        for (const LiveSource& source : sources_) {
            P::destroy(source.proxy);
        }
        dropOffer(selectionOffer_);
        dropOffer(primaryOffer_);
        if (device_) {
            P::destroy(device_);
        }
        P::destroy(manager_);
        connection_.flush();
    }

    void setText(const QString& text) override {
        if (!device_) {
            return;
        }
        typename P::Source* source = P::createSource(manager_);
        for (const char* mimeType : kTextMimeTypes) {
            P::offer(source, mimeType);
        }
        P::addListener(source, &kSourceListener, this);
        sources_.push_back({source, text});
        // The source it replaces is told "cancelled" and goes then.
        P::setSelection(device_, source);
        connection_.flush();
    }

    bool isUsable() const override { return device_ != nullptr && !connection_.isBroken(); }

private:
    struct LiveSource {
        typename P::Source* proxy;
        QString text;
    };

    static DataControlDevice* self(void* data) { return static_cast<DataControlDevice*>(data); }

    void dropOffer(typename P::Offer*& offer) {
        if (offer) {
            P::destroy(offer);
            offer = nullptr;
        }
    }

    // Offers of other clients are announced and then named as the selection; they are only
    // released here, never read.
    static void onDataOffer(void*, typename P::Device*, typename P::Offer*) {}
    static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data)->dropOffer(self(data)->selectionOffer_);
        self(data)->selectionOffer_ = offer;
    }
    static void onPrimarySelection(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data)->dropOffer(self(data)->primaryOffer_);
        self(data)->primaryOffer_ = offer;
    }
    static void onFinished(void* data, typename P::Device*) {
        DataControlDevice* device = self(data);
        P::destroy(device->device_);
        device->device_ = nullptr;
    }

    static void onSend(void* data, typename P::Source* proxy, const char* mimeType, int32_t fd) {
        DataControlDevice* device = self(data);
        const auto source = device->find(proxy);
        if (source == device->sources_.end()) {
            ::close(fd);
            return;
        }
        PipeWriter::start(fd, selectionPayload(source->text, QString::fromUtf8(mimeType)),
                          &device->writers_);
    }
    static void onCancelled(void* data, typename P::Source* proxy) {
        DataControlDevice* device = self(data);
        const auto source = device->find(proxy);
        if (source != device->sources_.end()) {
            device->sources_.erase(source);
        }
        P::destroy(proxy);
    }

    typename std::vector<LiveSource>::iterator find(typename P::Source* proxy) {
        return std::find_if(sources_.begin(), sources_.end(),
                            [proxy](const LiveSource& source) { return source.proxy == proxy; });
    }

    static constexpr typename P::DeviceListener kDeviceListener = {
        &onDataOffer, &onSelection, &onFinished, &onPrimarySelection};
    static constexpr typename P::SourceListener kSourceListener = {&onSend, &onCancelled};

    WaylandConnection& connection_;
    typename P::Manager* manager_;
    typename P::Device* device_;
    // Every source not yet cancelled: a paste may still ask the one that is the selection.
    std::vector<LiveSource> sources_;
    typename P::Offer* selectionOffer_ = nullptr;
    typename P::Offer* primaryOffer_ = nullptr;
    // Parent of the writers still feeding a paste; they go with the device.
    QObject writers_;
};

}  // namespace

std::unique_ptr<SelectionDevice> makeDataControlDevice(DataControlProtocol protocol,
                                                       WaylandConnection& connection, wl_seat* seat,
                                                       void* manager) {
    switch (protocol) {
        case DataControlProtocol::Ext:
            return std::make_unique<DataControlDevice<datacontrol::Ext>>(
                connection, seat, static_cast<datacontrol::Ext::Manager*>(manager));
        case DataControlProtocol::Wlr:
            return std::make_unique<DataControlDevice<datacontrol::Wlr>>(
                connection, seat, static_cast<datacontrol::Wlr::Manager*>(manager));
        case DataControlProtocol::None:
            break;
    }
    return nullptr;
}
