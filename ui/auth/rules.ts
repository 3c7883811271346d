// The sign-in screen's rules: which e-mail addresses may be sent (the sentence shown for each error code
// of the service is in cloud/errors.ts).

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** True when the trimmed text is one run, "@", one run, ".", one run (no spaces, no second "@"). */
export function isValidEmail(text: string): boolean {
  return EMAIL_SHAPE.test(text.trim());
}
