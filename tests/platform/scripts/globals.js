// Reports what the desktop shell's page script put into this page.
window.__report({
  type: 'globals',
  href: location.href,
  panelUrl: window.__VX_PANEL_URL === undefined ? null : window.__VX_PANEL_URL,
  bootLang: window.__VX_BOOT_LANG === undefined ? null : window.__VX_BOOT_LANG,
  desktop: typeof window.__VELMO_DESKTOP__,
  host: typeof window.__HOST__,
});
