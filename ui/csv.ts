// CSV files the player opens in a spreadsheet: UTF-8 with a byte-order mark (so that the accents read right),
// comma-separated, one line a row; a field holding a separator, a quote or a line break is quoted.

export const BYTE_ORDER_MARK = '\uFEFF';

function csvField(value: string): string {
  return /[",;\n\r]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The file's text: the mark, then every row, each line ended. */
export function csvText(rows: readonly (readonly string[])[]): string {
  return BYTE_ORDER_MARK + rows.map((row) => row.map(csvField).join(',')).join('\n') + '\n';
}
