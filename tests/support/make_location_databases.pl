#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes two small MaxMind-format databases for the tests, a city one and an ASN one, into the
# folder given, under the file names the search looks for:
#   GeoLite2-City.mmdb  203.0.113.0/24 Leeds, United Kingdom; 2001:db8:1::/48 Berlin, Germany;
#                       198.51.100.0/24 a country (France) without a city
#   GeoLite2-ASN.mmdb   203.0.113.0/24 and 2001:db8:1::/48 "Example Networks" (AS64496)
#   both                192.0.2.128/25 texts far longer than any line shows (%long below)
# 192.0.2.0/25 and 2001:db8:2::/48 are in neither. The city database also holds 1,500 single
# addresses in 10.0.0.0/16 (country "Padding"), so that it is some 100 KiB and a lookup reads
# past its first 8 KiB, as in a real one.
#   replacement/GeoLite2-City.mmdb  203.0.113.0/24 York, United Kingdom (a newer city database)
use strict;
use warnings;
use utf8;

use MaxMind::DB::Writer::Tree;

my $folder = shift or die "usage: $0 FOLDER\n";

my %types = (
    city                           => 'map',
    country                        => 'map',
    names                          => 'map',
    en                             => 'utf8_string',
    de                             => 'utf8_string',
    iso_code                       => 'utf8_string',
    geoname_id                     => 'uint32',
    autonomous_system_number       => 'uint32',
    autonomous_system_organization => 'utf8_string',
);

sub tree {
    my ($type) = @_;
    return MaxMind::DB::Writer::Tree->new(
        ip_version            => 6,
        record_size           => 24,
        database_type         => $type,
        languages             => ['en', 'de'],
        description           => { en => "Tarnwick test $type" },
        # The test networks are documentation ranges, which the writer leaves out by default.
        remove_reserved_networks => 0,
        map_key_type_callback => sub { $types{ $_[0] } // die "no type for $_[0]\n" },
    );
}

sub write_tree {
    my ($tree, $name) = @_;
    open my $fh, '>:raw', "$folder/$name" or die "$folder/$name: $!\n";
    $tree->write_tree($fh);
    close $fh or die "$folder/$name: $!\n";
}

sub place {
    my ($city, $city_de, $country, $country_de, $iso) = @_;
    my %record = (country => { iso_code => $iso, names => { en => $country, de => $country_de } });
    $record{city} = { geoname_id => 1, names => { en => $city, de => $city_de } } if defined $city;
    return \%record;
}

my $city = tree('GeoLite2-City');
$city->insert_network('203.0.113.0/24',
    place('Leeds', 'Leeds', 'United Kingdom', 'Vereinigtes Königreich', 'GB'));
$city->insert_network('2001:db8:1::/48', place('Berlin', 'Berlin', 'Germany', 'Deutschland', 'DE'));
$city->insert_network('198.51.100.0/24', place(undef, undef, 'France', 'Frankreich', 'FR'));
for my $i (0 .. 1499) {
    $city->insert_network(sprintf('10.0.%d.%d/32', $i >> 3, 1 + ($i & 7) * 31),
        place(undef, undef, "Padding $i", "Padding $i", 'ZZ'));
}
# Long enough to be cut however the cut is measured: 254 letters and then emoji, so that the
# last place that fits falls inside a surrogate pair; a country in two-byte characters.
my %long = (
    city         => ('x' x 254) . ("\x{1F600}" x 50_000),
    country      => "\x{DC}" x 100_000,
    organisation => 'Example Networks ' x 10_000,
);
$city->insert_network('192.0.2.128/25',
    place($long{city}, $long{city}, $long{country}, $long{country}, 'ZZ'));
write_tree($city, 'GeoLite2-City.mmdb');

my $newer = tree('GeoLite2-City');
$newer->insert_network('203.0.113.0/24',
    place('York', 'York', 'United Kingdom', 'Vereinigtes Königreich', 'GB'));
mkdir "$folder/replacement" or $!{EEXIST} or die "$folder/replacement: $!\n";
write_tree($newer, 'replacement/GeoLite2-City.mmdb');

my $asn = tree('GeoLite2-ASN');
for my $network ('203.0.113.0/24', '2001:db8:1::/48') {
    $asn->insert_network($network,
        { autonomous_system_number => 64496, autonomous_system_organization => 'Example Networks' });
}
$asn->insert_network('192.0.2.128/25',
    { autonomous_system_number => 64497, autonomous_system_organization => $long{organisation} });
write_tree($asn, 'GeoLite2-ASN.mmdb');
