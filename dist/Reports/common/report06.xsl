<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Fillings: per vehicle (ROW) its FILLING events. -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-fill"/>
      <xsl:with-param name="content">
        <xsl:for-each select="ROW">
          <xsl:call-template name="group-heading"><xsl:with-param name="text" select="CAR_NAME"/></xsl:call-template>
          <table>
            <xsl:call-template name="table-attributes"/>
            <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-place"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-filling"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-empting"/></xsl:call-template>
            </tr>
            <xsl:for-each select="FILLING">
              <tr>
                <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="START"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="PLACE"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="FILLING"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="EMPTING"/></xsl:call-template>
              </tr>
            </xsl:for-each>
            <xsl:if test="not(FILLING)">
              <xsl:call-template name="none-row"><xsl:with-param name="columns" select="4"/></xsl:call-template>
            </xsl:if>
          </table>
        </xsl:for-each>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
