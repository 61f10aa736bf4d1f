// SPDX-License-Identifier: GPL-3.0-or-later
// Relative paths in the XDG variables are invalid and ignored, as the Base Directory
// specification says: the defaults apply.
#include "platform/linux/system/XdgEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

namespace {

// Restores the variables a test changes.
class SavedEnvironment {
public:
    // Keeps the name pointers, not copies, so pass string literals or other strings that outlive
    // this object.
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // Whether the variable is set is stored apart from its value, because qgetenv() gives
            // an empty array both for an unset variable and for an empty one.
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
    }
    ~SavedEnvironment() {
        for (const auto& [name, set, value] : saved_) {
            if (set) {
                qputenv(name, value);
            } else {
                // Putting back an empty value instead would leave the variable set, which is a
                // different state.
                qunsetenv(name);
            }
        }
    }

private:
    struct Variable {
        const char* name;
        bool set;
        QByteArray value;
    };
    QList<Variable> saved_;
};

struct XdgCase {
    const char* name;
    const char* value;     // nullptr: unset
    const char* expected;  // nullptr: unset
};

class XdgEnvironmentTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgEnvironmentTest, RelativeValuesAreIgnored) {
    const XdgCase& c = GetParam();
    // Taken before the variable is touched; its destructor restores the variable however the test
    // ends.
    const SavedEnvironment saved{c.name};
    if (c.value) {
        qputenv(c.name, c.value);
    } else {
        qunsetenv(c.name);
    }
    ignoreRelativeXdgPaths();
    // Being set is compared on its own, since an empty value and an unset variable look alike to
    // qgetenv().
    EXPECT_EQ(qEnvironmentVariableIsSet(c.name), c.expected != nullptr) << c.name;
    if (c.expected) {
        EXPECT_EQ(qgetenv(c.name), QByteArray(c.expected)) << c.name;
    }
}

// The list variables are filtered entry by entry: "/usr/local/share:share:/usr/share" loses only
// its middle entry, while "etc/xdg" has nothing left and ends up unset.
INSTANTIATE_TEST_SUITE_P(
    Variables, XdgEnvironmentTest,
    ::testing::Values(XdgCase{"XDG_CONFIG_HOME", "config", nullptr},
                      XdgCase{"XDG_CONFIG_HOME", "./.config", nullptr},
                      XdgCase{"XDG_CONFIG_HOME", "/home/user/.config", "/home/user/.config"},
                      XdgCase{"XDG_CONFIG_HOME", nullptr, nullptr},
                      XdgCase{"XDG_STATE_HOME", "state", nullptr},
                      XdgCase{"XDG_RUNTIME_DIR", "run/user", nullptr},
                      XdgCase{"XDG_DATA_DIRS", "/usr/local/share:share:/usr/share",
                              "/usr/local/share:/usr/share"},
                      XdgCase{"XDG_CONFIG_DIRS", "etc/xdg", nullptr},
                      XdgCase{"XDG_CONFIG_DIRS", "/etc/xdg", "/etc/xdg"}),
    [](const ::testing::TestParamInfo<XdgCase>& test) {
        // Test names must be unique within the suite and the same variable appears several times,
        // so the index is added, as in XDG_CONFIG_HOME_0 and XDG_CONFIG_HOME_1.
        return std::string(test.param.name) + "_" + std::to_string(test.index);
    });

// Where the settings then go: the default beside the home folder, not a folder under the
// working directory.
TEST(XdgEnvironmentTest, ARelativeConfigHomeLeavesTheDefaultPlace) {
    const SavedEnvironment saved{"XDG_CONFIG_HOME"};
    qputenv("XDG_CONFIG_HOME", "relative-config");
    ignoreRelativeXdgPaths();
    // QStandardPaths looks at XDG_CONFIG_HOME at the time of the call, so this sees the variable
    // as ignoreRelativeXdgPaths() left it.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
              QDir::homePath() + QStringLiteral("/.config"));
}

}  // namespace
