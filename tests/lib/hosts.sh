# shellcheck shell=bash
# The host names of the test network: the maker's and the product's domains from the build's
# settings (cmake/settings.cmake, handed over by the tests' environment) and a foreign site.
#   test_hosts            the names, one a word; fails when the build did not pass the domains
#   test_host_wildcards   the wildcard names the test server certificate covers besides

test_domains_known() {
  if [[ -z ${VELMORA_MAKER_DOMAIN:-} || -z ${VELMORA_PRODUCT_DOMAIN:-} ]]; then
    echo "VELMORA_MAKER_DOMAIN and VELMORA_PRODUCT_DOMAIN must name the build's domains" >&2
    return 1
  fi
}

test_hosts() {
  test_domains_known || return 1
  local maker=$VELMORA_MAKER_DOMAIN product=$VELMORA_PRODUCT_DOMAIN
  echo "app.$maker $maker www.$maker $product www.$product evil.example"
}

test_host_wildcards() {
  test_domains_known || return 1
  echo "*.$VELMORA_MAKER_DOMAIN *.$VELMORA_PRODUCT_DOMAIN"
}
