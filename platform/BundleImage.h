// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

// An image of the bundle's resources, drawn when the program was built in each size a status
// area asks for, so that showing it draws nothing. Each size is a square PNG file.
class BundleImage {
public:
    // Pixel size → file.
    using Files = QMap<int, QString>;

    BundleImage() = default;
    // plain: the image as it is; asTemplate: the same shape as the platform draws a template.
    BundleImage(Files plain, Files asTemplate)
        : plain_(std::move(plain)), template_(std::move(asTemplate)) {}

    bool isNull() const { return files().isEmpty(); }
    // A template is a shape only, drawn the status area's own way.
    bool isTemplate() const { return isTemplate_; }
    void setTemplate(bool isTemplate) { isTemplate_ = isTemplate; }
    // The files of the look in use.
    const Files& files() const { return isTemplate_ ? template_ : plain_; }

    friend bool operator==(const BundleImage&, const BundleImage&) = default;

private:
    Files plain_;
    Files template_;
    bool isTemplate_ = false;
};
