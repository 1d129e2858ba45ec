// The eight factory presets that are written out in full, by their differences from the defaults: the page
// test holds the table to them exactly, and the render test reports their levels apart from the others'.

const OFF = (...ids) => Object.fromEntries(ids.map((id) => [id, false]));
const ALL_OFF = ['distOn', 'chorusOn', 'flangerOn', 'delayOn', 'reverbOn', 'subNoiseOn', 'eqOn', 'xyPadOn'];
const but = (...keep) => ALL_OFF.filter((id) => !keep.includes(id));

export const WRITTEN_OUT = {
  Init: { masterVolume: -3.1, voiceMode: 'poly', envRelease: 6.5, ...OFF(...ALL_OFF) },
  'Fuzz Bass': { masterVolume: -1.9, osc1Octave: -1, mixOsc1: 8, filterCutoff: 800, filterResonance: 4, envSustain: 6, envRelease: 5.45,
    distType: 'hard', distDrive: 7, distTone: 6, distMix: 0.5, ...OFF(...but('distOn')) },
  Purpose: { masterVolume: -2.5, glide: 3.4, osc1Detune: -8, osc1Voices: 3, osc1Spread: 22, osc2Wave: 'sawtooth', osc2Detune: 11,
    mixOsc2: 5.5, filterCutoff: 1900, filterResonance: 3.2, filterEnvDecay: 5.6, filterEnvSustain: 4.5, filterEnvRelease: 5.8,
    envAttack: 1.2, envDecay: 7, envSustain: 7.5, envRelease: 6, distDrive: 2.5, distTone: 7.5, distMix: 0.3, delaySync: true,
    delayDivision: '1/8', delayFeedback: 0.28, delayMix: 0.18, reverbDecay: 1.6, reverbMix: 0.16,
    ...OFF('chorusOn', 'flangerOn', 'subNoiseOn', 'eqOn', 'xyPadOn') },
  'Pad Drift': { masterVolume: -4.4, voiceMode: 'unison', osc2Wave: 'square', osc2Tune: 4, mixOsc1: 6, mixOsc2: 5, filterCutoff: 3500,
    filterResonance: 2, envAttack: 8.9, envDecay: 8.55, envRelease: 9.29, chorusMix: 0.5, chorusDepth: 0.5, chorusRate: 0.6,
    delayMix: 0.25, delayTime: 0.45, delayFeedback: 0.35, ...OFF(...but('chorusOn', 'delayOn')) },
  'Pluck Bell': { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'triangle', osc2Wave: 'square', osc2Tune: 12, mixOsc2: 4,
    filterCutoff: 6000, filterResonance: 3, envDecay: 6.65, envRelease: 5.45, chorusMix: 0.35, chorusDepth: 0.4, chorusRate: 1.2,
    delayMix: 0.2, delayTime: 0.28, delayFeedback: 0.3, ...OFF(...but('chorusOn', 'delayOn')) },
  'Percussive Pluck': { masterVolume: -3.1, voiceMode: 'poly', osc1Wave: 'square', mixOsc1: 8, filterCutoff: 5000, filterResonance: 4,
    envDecay: 5.24, envSustain: 0, envRelease: 4.5, filterEnvDecay: 5.24, filterEnvSustain: 0, delayMix: 0.1, delayTime: 0.18,
    delayFeedback: 0.2, ...OFF(...but('delayOn')) },
  'Arp Pulse': { masterVolume: -3.1, mixOsc1: 8, filterCutoff: 4000, filterResonance: 3, envDecay: 6.65, envSustain: 3, envRelease: 5,
    arpOn: true, arpSync: true, arpDivision: '1/16', bpm: 128, delayMix: 0.15, delayTime: 0.2, ...OFF(...but('delayOn')) },
  'Noise Riser': { masterVolume: -4.4, voiceMode: 'poly', mixOsc1: 0, mixNoise: 8.1, noiseColor: 'white', filterCutoff: 2500,
    filterResonance: 6, envAttack: 9.52, envDecay: 8.55, envRelease: 8.5, reverbSize: 6, reverbDecay: 2.19, reverbMix: 0.35,
    delayMix: 0.15, delayTime: 0.35, delayFeedback: 0.4, ...OFF('distOn', 'chorusOn', 'flangerOn', 'eqOn', 'xyPadOn') },
};
