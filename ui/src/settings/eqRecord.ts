// The equalizer's record read from a file the page did not write itself (a
// backup, the record a restart resumes from): each part as the general
// settings' numbers are read, a number past its slider's range brought to the
// nearest end rather than refusing the record.
import { defaultEqSettings, type EqSettings } from '../audio/eq';
import { isRecord, member } from '../kit/isRecord';
import { flagField, InvalidSettingValue, numberField } from './descriptor';
import { SETTINGS } from './settings';

const EQ_PARTS = SETTINGS.eqSettings.partRanges;
const bandGain = numberField(EQ_PARTS.band);
const preampGain = numberField(EQ_PARTS.preamp);
const boost = numberField(EQ_PARTS.boost);

/**
 * Reads an equalizer record named `where` in messages; a field it leaves out
 * keeps its default. Throws InvalidSettingValue for a value of the wrong kind.
 */
export function eqSettingsFromJson(value: unknown, where = 'eqSettings'): EqSettings {
  if (!isRecord(value)) throw new InvalidSettingValue(`${where} is not an object`);
  const eq = defaultEqSettings();
  const enabled = member(value, 'enabled');
  if (enabled !== undefined) eq.enabled = flagField(enabled, `${where}.enabled`);
  const bands = member(value, 'bands');
  if (bands !== undefined) {
    if (!Array.isArray(bands) || bands.length !== eq.bands.length) {
      throw new InvalidSettingValue(`${where}.bands is not a list of ${eq.bands.length} numbers`);
    }
    eq.bands = bands.map((gain, i) => bandGain(gain, `${where}.bands[${i}]`));
  }
  const bass = member(value, 'bassBoost');
  if (bass !== undefined) eq.bassBoost = boost(bass, `${where}.bassBoost`);
  const treble = member(value, 'trebleBoost');
  if (treble !== undefined) eq.trebleBoost = boost(treble, `${where}.trebleBoost`);
  const preamp = member(value, 'preamp');
  if (preamp !== undefined) eq.preamp = preampGain(preamp, `${where}.preamp`);
  return eq;
}
