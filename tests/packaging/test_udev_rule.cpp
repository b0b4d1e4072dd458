// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <fnmatch.h>

namespace {

// A device as udev sees it: its own subsystem, attributes and properties, and
// the chain of parents whose attributes the "S" keys search.
struct Node {
    // Matched by SUBSYSTEM on the device itself and by SUBSYSTEMS on any node of the chain, always
    // with the node's own value.
    QString subsystem;
    // Read by ATTR on the device itself and by ATTRS along the chain; a name not in the map counts
    // as absent, which differs from an empty value.
    QMap<QString, QString> attrs;
};
// One case of the test: `what` labels the failure messages and `granted` says whether the rule
// file must add the uaccess tag to it.
struct Device {
    const char* what;
    Node self;
    // Only ENV keys read these, and only the device's own; parents carry none.
    QMap<QString, QString> env;
    // Nearest parent first; tagsFor puts the device itself in front before searching.
    std::vector<Node> parents;
    bool granted;
};

// One comparison or assignment of a rule line, split into the parts of KEY{name}op"value".
struct Term {
    QString key;  // SUBSYSTEM, ATTRS, ENV, TAG, ...
    QString attr; // the name in braces, if any
    // One of ==, !=, +=, -=, := or =; only == and != take part in matching, and only TAG with +=
    // adds a tag.
    QString op;
    QString value;
};

// Each line that is neither blank nor starts with # becomes one rule, its terms split at every
// comma. A part the pattern cannot read records a test failure but is still pushed with empty
// fields, which tagsFor skips because its operator is neither == nor !=.
std::vector<std::vector<Term>> parseRules(const QString& text)
{
    // Reads a key of capital letters, an optional name in braces, an operator and a double-quoted
    // value that holds no quote.
    static const QRegularExpression term(QStringLiteral(
        R"re(^\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*$)re"));
    std::vector<std::vector<Term>> rules;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        std::vector<Term> rule;
        for (const QString& part : trimmed.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = term.match(part);
            EXPECT_TRUE(m.hasMatch()) << "cannot read: " << part.toStdString();
            rule.push_back({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
        }
        rules.push_back(rule);
    }
    return rules;
}

// udev's own pattern rules: shell globs, alternatives separated by '|'.
bool matches(const QString& pattern, const QString& value)
{
    // Each alternative goes to fnmatch with no flags, so matching is case-sensitive and * also
    // crosses '/'; "0403|10c4" matches a vendor of 10c4 on its second alternative.
    for (const QString& alternative : pattern.split(QLatin1Char('|'))) {
        if (fnmatch(alternative.toUtf8().constData(), value.toUtf8().constData(), 0) == 0)
            return true;
    }
    return false;
}

// A term on a missing attribute never hits, so == fails and != holds for it; keys whose value
// always exists pass present as true.
bool test(const Term& t, const QString& value, bool present)
{
    const bool hit = present && matches(t.value, value);
    // Any operator other than == is read as !=; tagsFor only calls this for those two.
    return t.op == QStringLiteral("==") ? hit : !hit;
}

// The tags a rule file adds to a device. Every match key the rule may use is
// evaluated; an unknown one fails the test rather than being ignored.
QStringList tagsFor(const std::vector<std::vector<Term>>& rules, const Device& d)
{
    QStringList tags;
    for (const auto& rule : rules) {
        bool ok = true;
        // Points into `rule`, which outlives this loop; these terms are decided together after the
        // others.
        std::vector<const Term*> parentTerms;
        for (const Term& t : rule) {
            // Assignments play no part in whether the rule matches; TAG+= is read once it has.
            if (t.op != QStringLiteral("==") && t.op != QStringLiteral("!="))
                continue;
            if (t.key == QStringLiteral("SUBSYSTEM"))
                ok = ok && test(t, d.self.subsystem, true);
            else if (t.key == QStringLiteral("ATTR"))
                ok = ok && test(t, d.self.attrs.value(t.attr), d.self.attrs.contains(t.attr));
            else if (t.key == QStringLiteral("ENV"))
                ok = ok && test(t, d.env.value(t.attr), d.env.contains(t.attr));
            else if (t.key == QStringLiteral("SUBSYSTEMS") || t.key == QStringLiteral("ATTRS"))
                parentTerms.push_back(&t);
            else
                ADD_FAILURE() << "unknown match key " << t.key.toStdString();
        }
        // All the "S" keys of a rule must hold for one and the same device on
        // the way up, the device itself included.
        if (!parentTerms.empty()) {
            // The device itself first, then its parents in order, as udev walks upward.
            std::vector<Node> chain = {d.self};
            chain.insert(chain.end(), d.parents.begin(), d.parents.end());
            // A rule on vendor 0403 and the detector's product fails for a plain chip behind a hub
            // named like the detector: the chip node has the vendor, the hub node the product, and
            // no single node has both.
            bool any = false;
            for (const Node& n : chain) {
                bool all = true;
                for (const Term* t : parentTerms) {
                    all =
                        all && (t->key == QStringLiteral("SUBSYSTEMS")
                                    ? test(*t, n.subsystem, true)
                                    : test(*t, n.attrs.value(t->attr), n.attrs.contains(t->attr)));
                }
                any = any || all;
            }
            ok = ok && any;
        }
        if (!ok)
            continue;
        // Tags from every matching rule are collected, so a device two rules match gets the tag
        // twice.
        for (const Term& t : rule) {
            if (t.key == QStringLiteral("TAG") && t.op == QStringLiteral("+="))
                tags << t.value;
        }
    }
    return tags;
}

// A USB device node; the idProduct is the same for every device made here, so only vendor and
// product name tell them apart.
Node usbDevice(const char* vendor, const char* product)
{
    return {QStringLiteral("usb"),
            {{QStringLiteral("idVendor"), QString::fromLatin1(vendor)},
             {QStringLiteral("idProduct"), QStringLiteral("6001")},
             {QStringLiteral("product"), QString::fromUtf8(product)}}};
}
// A host controller hub with no idProduct, standing above every chip by default.
const Node kHub = {QStringLiteral("usb"),
                   {{QStringLiteral("idVendor"), QStringLiteral("1d6b")},
                    {QStringLiteral("product"), QStringLiteral("xHCI Host Controller")}}};
const Node kInterface = {QStringLiteral("usb"), {{QStringLiteral("bInterfaceNumber"), "00"}}};
const Node kSerial = {QStringLiteral("usb-serial"), {{QStringLiteral("port_number"), "0"}}};

// The tty's chain climbs serial port, USB interface, the chip, then `above`, so vendor and product
// sit three steps up.
Device tty(const char* what, const Node& chip, bool granted, const Node& above = kHub)
{
    return {what,
            {QStringLiteral("tty"), {{QStringLiteral("dev"), "188:0"}}},
            {},
            {kSerial, kInterface, chip, above},
            granted};
}
// The USB device node itself is the chip, with the usb_device type in its properties and the hub
// as its only parent.
Device usb(const char* what, const Node& chip, bool granted)
{
    return {
        what, chip, {{QStringLiteral("DEVTYPE"), QStringLiteral("usb_device")}}, {kHub}, granted};
}

TEST(UdevRule, GrantsTheDetectorAndNothingElse)
{
    // The macro is pasted in front of the literal, so the test reads the rule file of the source
    // tree.
    const QString path = QStringLiteral(QUARVEL_SOURCE_DIR "/data/70-quarvel-detector.rules");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const auto rules = parseRules(QString::fromUtf8(file.readAll()));
    // A file of only comments would leave every device untagged; this stops the run before the
    // cases.
    ASSERT_FALSE(rules.empty());

    const Node detector = usbDevice("0403", "X-Ray Detector");
    // Granted below: the product match must accept text after the detector's name.
    const Node simulated = usbDevice("0403", "X-Ray Detector (simulated)");
    const Node plainChip = usbDevice("0403", "FT232R USB UART");
    const Node otherVendor = usbDevice("10c4", "X-Ray Detector");
    // Refused below: fnmatch without flags tells case apart, so the pattern must match only the
    // exact case.
    const Node lowerCase = usbDevice("0403", "x-ray detector");
    const Node namedHub = {QStringLiteral("usb"),
                           {{QStringLiteral("idVendor"), QStringLiteral("1d6b")},
                            {QStringLiteral("product"), QStringLiteral("X-Ray Detector hub")}}};
    // Has the detector as its parent but must not be granted; only the tty and the USB device of
    // the detector are.
    const Device interfaceOfDetector = {
        "usb interface of the detector",
        kInterface,
        {{QStringLiteral("DEVTYPE"), QStringLiteral("usb_interface")}},
        {detector, kHub},
        false};
    const std::vector<Device> devices = {
        tty("tty of the detector", detector, true),
        tty("tty of a longer detector name", simulated, true),
        tty("tty of a plain FTDI chip", plainChip, false),
        tty("tty of another vendor's chip", otherVendor, false),
        tty("tty whose product differs in case", lowerCase, false),
        // vendor and product must come from the same USB device
        tty("plain chip behind a hub named like the detector", plainChip, false, namedHub),
        usb("usb device of the detector", detector, true),
        usb("usb device with a longer detector name", simulated, true),
        usb("usb device of a plain FTDI chip", plainChip, false),
        usb("usb device of another vendor", otherVendor, false),
        interfaceOfDetector,
    };
    for (const Device& d : devices) {
        const QStringList tags = tagsFor(rules, d);
        EXPECT_EQ(tags.contains(QStringLiteral("uaccess")), d.granted) << d.what;
        // At most one tag of any kind per device, so two rules never both match one device.
        EXPECT_LE(tags.size(), 1) << d.what; // one rule per device kind
    }
}

} // namespace
