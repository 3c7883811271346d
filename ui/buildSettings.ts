// Settings fixed when the page is built (see vite.config.ts and the README).
declare const __RAVOLINE_SETTINGS__: {
  firebase: Record<string, string>;
  siteUrl: string;
};

export const buildSettings = __RAVOLINE_SETTINGS__;
