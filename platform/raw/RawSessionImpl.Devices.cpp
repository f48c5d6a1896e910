/*
 * Lists the input devices, maps them to outputs and ends their sequences when a mapping changes.
 * Mappings are kept by device id rather than by libinput handle, so handles with the same id share
 * one and are cancelled together. When an output is needed for a device, the mapping is checked
 * against the live outputs at that moment, so it may name one that is not there yet.
 */
#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"

#include <algorithm>
#include <array>

namespace Tesk {

std::vector<RawInputDevice> RawSession::Impl::devices() const {
    std::vector<RawInputDevice> rows;
    for (const auto& [handle, device] : deviceTable) {
        const auto mapping = outputMapping.find(device.id);
        rows.push_back({device.id, device.name,
                        mapping != outputMapping.end() ? mapping->second : std::string(),
                        device.capabilities});
    }
    return rows;
}

bool RawSession::Impl::mapDevice(const std::string& deviceId, const std::string& outputId) {
    // An unknown id, or a device with neither pointer nor touch capability, cannot be mapped.
    const bool mappable = std::any_of(deviceTable.begin(), deviceTable.end(), [&](const auto& entry) {
        const Device& device = entry.second;
        return device.id == deviceId &&
               (device.capabilities & (RawInputDevice::pointer | RawInputDevice::touch)) != 0;
    });
    if (!mappable) {
        return false;
    }
    const auto existing = live();
    // An output that is not reserved still counts as known when a connector has its id and card()
    // finds that connector's card; an empty id asks for the mapping to be removed.
    const bool known =
        outputId.empty() ||
        std::any_of(existing.begin(), existing.end(),
                    [&](const auto& output) { return output->metadata_.id == outputId; }) ||
        std::any_of(connectors.begin(), connectors.end(), [&](const Connector& connector) {
            return connector.metadata.id == outputId && card(connector.cardPath) != nullptr;
        });
    if (!known) {
        return false;
    }
    // Sequences under way end before the mapping changes, so a press begun on the old output is
    // not continued on the new one.
    cancelDevice(deviceId, "input-remapped");
    if (outputId.empty()) {
        outputMapping.erase(deviceId);
    } else {
        outputMapping.insert_or_assign(deviceId, outputId);
    }
    return true;
}

std::shared_ptr<RawSession::Impl::Output> RawSession::Impl::mapped(const Device& device) const {
    const auto mapping = outputMapping.find(device.id);
    const auto existing = live();
    // A mapped device never falls back to another output.
    const auto found = std::find_if(existing.begin(), existing.end(), [&](const auto& output) {
        // Without a mapping the first ready output in live() order is taken; a mapped output that
        // is not ready gives null.
        return output->ready() &&
               (mapping == outputMapping.end() || output->metadata_.id == mapping->second);
    });
    return found != existing.end() ? *found : nullptr;
}

void RawSession::Impl::cancelDevice(const std::string& id, const char* reason) {
    sendDeviceCancel(id, reason);
    eraseContacts(id);
    // The loop does not stop at the first match, because several handles may carry the same id.
    for (auto& [handle, device] : deviceTable) {
        if (device.id == id) {
            device.pointerCapture.reset();
        }
    }
}

void RawSession::Impl::sendDeviceCancel(const std::string& id, const char* reason) {
    // The cancel goes to the live outputs and not just the mapped one, for both pointer types; a
    // device with id "a" is cancelled as "a:mouse" and "a:touch".
    for (const auto& output : live()) {
        for (const char* pointerType : {"mouse", "touch"}) {
            if (output->bundle().input) {
                output->bundle().input(
                    rawCancelSample(std::string(id).append(":").append(pointerType), pointerType, reason));
            }
        }
    }
}

void RawSession::Impl::eraseContacts(const std::string& deviceId) {
    std::erase_if(contacts, [&](const auto& entry) { return entry.first.first == deviceId; });
    std::erase_if(contactPositions, [&](const auto& entry) { return entry.first.first == deviceId; });
}

} // namespace Tesk
