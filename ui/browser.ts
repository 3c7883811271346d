// Opens an address outside the page: the native shell hands https addresses opened in a new
// window to the system browser.
export function openInBrowser(url: string): void {
  window.open(url, '_blank');
}

/** The product's web-site address without a trailing slash, or '' when the build has none. */
export function siteAddress(siteUrl: string): string {
  return siteUrl.trim().replace(/\/+$/, '');
}
